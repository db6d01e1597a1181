#!/usr/bin/python3
"""Tosses the echomail packets of a /PKT= job with crashmail, a real tosser,
into a JAM area, and reads the messages back from the JAM files.

  check_tosser.py toss INBOUND --area TAG --address ADDR [--uplink ADDR]
                  [--password PW] [--secure] [--json]
  check_tosser.py expect INBOUND --area TAG --address ADDR [--uplink ADDR]
                  [--password PW] --from NAME --subject-base TEXT
                  --listing FILE [--origin-board BBS] [--pid PID]
  check_tosser.py msgids INBOUND_A INBOUND_B --area TAG --address ADDR

ADDR is the board that wrote the packets, --uplink the system they are
addressed to (crashmail's own address; ADDR when not given).

Exit 0 (silent) when the packets toss and every check holds, 1 when a check
fails, 3 when crashmail refused a packet or a message or tossed nothing into
the area, 77 when crashmail is missing, so that ctest counts the test as
skipped; with QXLST_REQUIRE_TOSSER=1 a missing crashmail is a failure, for CI.
"""

import argparse
import difflib
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ME = "check_tosser"
ADDRESS = re.compile(r"(\d+):(\d+)/(\d+)(?:\.(\d+))?")
COLOUR_CODE = re.compile(r"@[0-9A-F]{2}@|@CLS@")


class Missing(Exception):
    """crashmail is not installed here."""


class Broken(Exception):
    """The check itself could not be done: bad input, crashmail failed to run."""


class Refused(Exception):
    """crashmail refused packets or messages; lines say which and why."""

    def __init__(self, lines):
        super().__init__("refused")
        self.lines = lines


def fts_address(text):
    match = ADDRESS.fullmatch(text)
    if not match:
        raise argparse.ArgumentTypeError(f"{text!r} is not zone:net/node[.point]")
    return text


def address_key(text):
    """2:250/10 and 2:250/10.0 are the same system."""
    zone, net, node, point = ADDRESS.fullmatch(text).groups()
    return int(zone), int(net), int(node), int(point or 0)


def prefs_word(text):
    """A word that goes between double quotes in crashmail.prefs."""
    if not text or '"' in text or any(c.isspace() for c in text):
        raise argparse.ArgumentTypeError(f"{text!r}: no spaces or double quotes, please")
    return text


# ---- JAM ---------------------------------------------------------------------

JAM_SIGNATURE = b"JAM\0"
# Signature, date created, modification counter, active messages, password CRC,
# first message number; 1000 bytes reserved follow.
BASE_HEADER = struct.Struct("<4s5I")
MESSAGE_HEADER = struct.Struct("<4sHH17I")  # 76 bytes, then the subfields
SUBFIELD = struct.Struct("<HHI")
INDEX = struct.Struct("<II")              # CRC of the receiver's name, offset in .jhr
DELETED = 0x80000000

SENDERNAME, RECEIVERNAME, MSGID, REPLYID, SUBJECT, PID = 2, 3, 4, 5, 6, 7
FTSKLUDGE, SEENBY2D, PATH2D, FLAGS, TZUTCINFO = 2000, 2001, 2002, 2003, 2004
# Kludges that JAM keeps in their own subfields, back in their ^A form.
KLUDGE_SUBFIELDS = {MSGID: "MSGID: ", REPLYID: "REPLY: ", PID: "PID: ",
                    FTSKLUDGE: "", FLAGS: "FLAGS ", TZUTCINFO: "TZUTC: "}


def read_jam(base, area):
    """The messages of the JAM base BASE (path less .jhr) in the order of its index."""
    try:
        headers = Path(f"{base}.jhr").read_bytes()
        index = Path(f"{base}.jdx").read_bytes()
        texts = Path(f"{base}.jdt").read_bytes()
    except FileNotFoundError:
        return []
    if len(headers) < 1024 or headers[:4] != JAM_SIGNATURE:
        raise Broken(f"{base}.jhr is not a JAM base")
    active = BASE_HEADER.unpack_from(headers)[3]
    messages = []
    for at in range(0, len(index) - len(index) % INDEX.size, INDEX.size):
        offset = INDEX.unpack_from(index, at)[1]
        if offset == 0xFFFFFFFF:
            continue
        fields = MESSAGE_HEADER.unpack_from(headers, offset)
        if fields[0] != JAM_SIGNATURE:
            raise Broken(f"{base}.jhr: no message header at {offset}")
        subfield_length, attribute = fields[3], fields[14]
        text_offset, text_length = fields[16], fields[17]
        if attribute & DELETED:
            continue
        subfields = []
        at_field = offset + MESSAGE_HEADER.size
        end = at_field + subfield_length
        while at_field < end:
            kind, _, length = SUBFIELD.unpack_from(headers, at_field)
            at_field += SUBFIELD.size
            subfields.append((kind, headers[at_field:at_field + length].decode("cp437")))
            at_field += length
        messages.append(jam_message(subfields, texts[text_offset:text_offset + text_length], area))
    if len(messages) != active:
        raise Broken(f"{base}: the index has {len(messages)} messages, the header says {active}")
    return messages


def jam_message(subfields, raw_text, area):
    def first(kind):
        return next((value for k, value in subfields if k == kind), None)

    kludges = [KLUDGE_SUBFIELDS[k] + value for k, value in subfields if k in KLUDGE_SUBFIELDS]
    lines = raw_text.decode("cp437").split("\r")
    body = []
    for number, line in enumerate(lines):
        if line.startswith("\x01"):
            kludges.append(line[1:])
        elif number < len(lines) - 1:
            body.append(line + "\n")
        else:
            body.append(line)    # whatever follows the last CR
    msgid = first(MSGID)
    if msgid is None:
        msgid = next((k[7:] for k in kludges if k.startswith("MSGID: ")), None)
    return {
        "from": first(SENDERNAME), "to": first(RECEIVERNAME), "subject": first(SUBJECT),
        "area": area, "msgid": msgid, "text": "".join(body), "kludges": kludges,
        "seenby": " ".join(value for k, value in subfields if k == SEENBY2D),
        "path": " ".join(value for k, value in subfields if k == PATH2D),
    }


# ---- crashmail ---------------------------------------------------------------

PREFS = """\
SYSOP "{me}"
LOGFILE "{root}/crashmail.log"
LOGLEVEL 6
; Dupes go to BAD, as on a real uplink: crashmail keys them on the MSGID.
DUPEFILE "{root}/dupes" 100000
DUPEMODE BAD
INBOUND "{root}/inbound"
OUTBOUND "{root}/outbound"
TEMPDIR "{root}/temp"
CREATEPKTDIR "{root}/temp"
PACKETDIR "{root}/outbound"
STATSFILE "{root}/crashmail.stats"
; Without it crashmail tosses packets addressed to anyone; even with it, it
; looks at the destination only when security is on (no NOSECURITY).
CHECKPKTDEST
; Keeps SEEN-BY and PATH in the JAM base, so that they can be printed.
IMPORTSEENBY
AKA {uplink}
NODE {origin} "" "{password}"
NETMAIL "NETMAIL" {uplink} JAM "{root}/bases/netmail"
AREA "BAD" {uplink} JAM "{root}/bases/bad"
AREA "{area}" {uplink} JAM "{root}/bases/area"
; With security on, echomail from a node not linked to the area goes to BAD.
EXPORT {origin}
"""

TOSSING = re.compile(r"Tossing (\S+) \(\d+K\) from (\d+:\d+/\d+\.\d+)")
LOGGED_PROBLEM = re.compile(r"^[!%] \S+ \S+ (.*)$", re.MULTILINE)   # "! date time what"


def crashmail():
    path = shutil.which("crashmail")
    if path is None:
        raise Missing("crashmail (not on PATH)")
    return path


def toss(inbound, area, origin, uplink=None, password="", secure=False):
    """Tosses INBOUND's packets in a crashmail of its own; returns the area's
    messages and what was wrong with the packets' origin."""
    program = crashmail()
    inbound = Path(inbound)
    if not inbound.is_dir():
        raise Broken(f"{inbound}: no such folder")
    packets = sorted(p for p in inbound.iterdir() if p.is_file() and p.suffix.lower() == ".pkt")
    if not packets:
        raise Refused([f"{inbound}: no .pkt file to toss"])
    with tempfile.TemporaryDirectory(prefix=f"{ME}.") as temp:
        root = Path(temp)
        for name in ("inbound", "outbound", "temp", "bases"):
            (root / name).mkdir()
        (root / "crashmail.prefs").write_text(PREFS.format(
            me=ME, root=root, area=area, origin=origin, uplink=uplink or origin,
            password=password or ""), encoding="ascii")
        # crashmail tosses the oldest file first, so the times give the order.
        start = int(time.time()) - len(packets)
        for number, packet in enumerate(packets):
            copy = root / "inbound" / packet.name
            shutil.copyfile(packet, copy)
            os.utime(copy, (start + number, start + number))

        argv = [program, "SETTINGS", str(root / "crashmail.prefs"), "TOSS"]
        if not secure:
            argv.append("NOSECURITY")
        result = subprocess.run(argv, capture_output=True, text=True, errors="replace",
                                stdin=subprocess.DEVNULL, cwd=root, check=False)
        log_file = root / "crashmail.log"
        log = log_file.read_text(errors="replace") if log_file.exists() else ""
        if result.returncode != 0:
            said = (result.stdout + result.stderr).strip().splitlines()
            raise Broken(f"crashmail exited with {result.returncode}: " + " / ".join(said[-5:]))

        refusals = []
        for left in sorted((root / "inbound").iterdir()):
            if left.name.endswith(".bad"):
                refusals.append(f"crashmail refused {left.name[:-4]} (renamed it .bad)")
            else:
                refusals.append(f"crashmail left {left.name} alone (it tosses only names of"
                                " 8 characters and .pkt)")
        for message in read_jam(root / "bases" / "bad", "BAD"):
            reason = next((line[6:] for line in message["text"].splitlines()
                           if line.startswith("ERROR:")), "no reason given")
            refusals.append(f"crashmail put {message['subject']!r} (MSGID {message['msgid']})"
                            f" into BAD: {reason}")
        messages = read_jam(root / "bases" / "area", area)
        if not messages:
            refusals.append(f"crashmail tossed nothing into {area}")
        if refusals:
            # Its own log says why (wrong password, addressed to another system, ...).
            said = [line for line in LOGGED_PROBLEM.findall(log)
                    if not line.startswith("Renaming ")]
            raise Refused(refusals + [f"crashmail's log: {line}" for line in said])

    differences = []
    for name, sender in TOSSING.findall(log):
        if address_key(sender) != address_key(origin):
            differences.append(f"{name} comes from {sender}, not from {origin}")
    return messages, differences


# ---- expect ------------------------------------------------------------------

def listing_lines(file):
    lines = Path(file).read_bytes().decode("cp437").split("\r\n")
    if lines and lines[-1] == "":
        lines.pop()
    for number, line in enumerate(lines, 1):
        if "\r" in line or "\n" in line:
            raise Broken(f"{file} line {number}: a CR or LF on its own; the listing is CR LF")
    # A message line keeps no trailing blanks.
    return [COLOUR_CODE.sub("", line).rstrip(" ") for line in lines]


def msgid_address(msgid):
    """The address a MSGID starts with, less any @domain."""
    return msgid.split(" ", 1)[0].split("@", 1)[0]


def check_expect(messages, args):
    differences = []
    count = len(messages)
    seen = {}
    got = []          # (message number, line) of every message's listing lines
    for number, message in enumerate(messages, 1):
        where = f"message {number}/{count}"
        if message["from"] != args.sender:
            differences.append(f"{where}: from {message['from']!r}, expected {args.sender!r}")
        if message["to"] != "All":
            differences.append(f"{where}: to {message['to']!r}, expected 'All'")
        subject = args.subject_base if count == 1 else f"{args.subject_base} ({number}/{count})"
        if message["subject"] != subject:
            differences.append(f"{where}: subject {message['subject']!r}, expected {subject!r}")

        msgid = message["msgid"]
        if msgid is None:
            differences.append(f"{where}: no MSGID")
        else:
            if msgid_address(msgid) != args.address:
                differences.append(f"{where}: MSGID {msgid!r} does not start with {args.address}")
            if msgid in seen:
                differences.append(f"{where}: MSGID {msgid!r} is also message {seen[msgid]}'s")
            seen.setdefault(msgid, number)
        if args.pid and f"PID: {args.pid}" not in message["kludges"]:
            pids = [k for k in message["kludges"] if k.startswith("PID")] or ["no PID"]
            differences.append(f"{where}: {', '.join(pids)}, expected 'PID: {args.pid}'")

        lines = message["text"].split("\n")
        if lines[-1] == "":
            lines.pop()
        tear = next((i for i in range(len(lines) - 1, -1, -1)
                     if lines[i] == "---" or lines[i].startswith("--- ")), None)
        if tear is None:
            differences.append(f"{where}: no tear line ('--- ...')")
            tear = len(lines)
        else:
            ends = lines[tear + 1:]
            if len(ends) != 1 or not ends[0].startswith(" * Origin: "):
                differences.append(f"{where}: after the tear line {ends!r},"
                                   " expected one origin line")
            elif args.origin_board is not None:
                origin = f" * Origin: {args.origin_board} ({args.address})"
                if ends[0] != origin:
                    differences.append(f"{where}: origin line {ends[0]!r}, expected {origin!r}")
            elif not ends[0].endswith(f"({args.address})"):
                differences.append(f"{where}: origin line {ends[0]!r} does not end with"
                                   f" ({args.address})")
        if tear == 0:
            differences.append(f"{where}: no listing line")
        got.extend((number, line) for line in lines[:tear])

    expected = listing_lines(args.listing)
    if [line for _, line in got] != expected:
        first = next((i for i, (a, b) in enumerate(zip(expected, got)) if a != b[1]),
                     min(len(expected), len(got)))
        where = f"message {got[first][0]}/{count}" if first < len(got) else "after the last message"
        differences.append(f"the messages' listing lines differ from {args.listing}, first at its"
                           f" line {first + 1} ({where}); {len(expected)} lines in the listing,"
                           f" {len(got)} in the messages:")
        diff = list(difflib.unified_diff(expected, [line for _, line in got], "listing",
                                         "messages", n=1, lineterm=""))
        differences.extend("  " + line for line in diff[:80])
        if len(diff) > 80:
            differences.append(f"  ... and {len(diff) - 80} more diff lines")
    return differences


# ---- msgids ------------------------------------------------------------------

def check_msgids(args):
    found = {}
    differences = []
    for inbound in (args.inbound_a, args.inbound_b):
        found[inbound], wrong = toss(inbound, args.area, args.address)
        differences += wrong
    ids = {}
    for inbound, messages in found.items():
        ids[inbound] = set()
        for number, message in enumerate(messages, 1):
            if message["msgid"] is None:
                differences.append(f"{inbound}: message {number} has no MSGID")
            else:
                ids[inbound].add(message["msgid"])
    for msgid in sorted(ids[args.inbound_a] & ids[args.inbound_b]):
        differences.append(f"MSGID {msgid!r} is in both {args.inbound_a} and {args.inbound_b}")
    return differences


# ---- main --------------------------------------------------------------------

def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    sub = parser.add_subparsers(dest="command", required=True)
    commands = {}
    for name in ("toss", "expect", "msgids"):
        command = commands[name] = sub.add_parser(name)
        if name == "msgids":
            command.add_argument("inbound_a")
            command.add_argument("inbound_b")
        else:
            command.add_argument("inbound")
        command.add_argument("--area", required=True, type=prefs_word)
        command.add_argument("--address", required=True, type=fts_address)
        if name != "msgids":
            command.add_argument("--uplink", type=fts_address)
            command.add_argument("--password", type=prefs_word)
    commands["toss"].add_argument("--secure", action="store_true")
    commands["toss"].add_argument("--json", action="store_true")
    expect = commands["expect"]
    expect.add_argument("--from", dest="sender", required=True)
    expect.add_argument("--subject-base", required=True)
    expect.add_argument("--listing", required=True, type=Path)
    expect.add_argument("--origin-board")
    expect.add_argument("--pid")
    args = parser.parse_args()
    if args.command != "msgids" and args.password and len(args.password) > 8:
        parser.error("a packet password has 8 characters at most")

    try:
        if args.command == "msgids":
            differences = check_msgids(args)
        else:
            # expect tosses as an uplink would: password, destination and area checked.
            secure = getattr(args, "secure", False) or args.command == "expect"
            messages, differences = toss(args.inbound, args.area, args.address, args.uplink,
                                         args.password, secure)
            if args.command == "toss" and args.json:
                sys.stdout.buffer.write(json.dumps(messages, ensure_ascii=False, indent=1)
                                        .encode("utf-8") + b"\n")
            elif args.command == "expect":
                differences += check_expect(messages, args)
    except Missing as missing:
        if os.environ.get("QXLST_REQUIRE_TOSSER") == "1":
            print(f"{ME}: missing {missing}, and QXLST_REQUIRE_TOSSER=1", file=sys.stderr)
            return 1
        print(f"{ME}: missing {missing}; skipping", file=sys.stderr)
        return 77
    except Refused as refused:
        for line in refused.lines:
            print(f"{ME}: {line}", file=sys.stderr)
        return 3
    except (Broken, OSError, struct.error) as error:
        print(f"{ME}: {error}", file=sys.stderr)
        return 1
    for line in differences:
        print(f"{ME}: {line}", file=sys.stderr)
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
