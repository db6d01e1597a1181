#!/usr/bin/python3
"""Tosses the echomail packets of a /PKT= job with crashmail, a real tosser,
into a JAM area, and reads the messages back from the JAM files; or has
iftoss (ifgate's) gate them to news, and reads the articles it hands on.

  check_tosser.py toss INBOUND --area TAG --address ADDR [--uplink ADDR]
                  [--password PW] [--secure] [--json]
  check_tosser.py expect INBOUND --area TAG --address ADDR [--uplink ADDR]
                  [--password PW] --from NAME --subject-base TEXT
                  --listing FILE [--origin-board BBS] [--pid PID]
                  [--tear TEXT] [--reader crashmail|iftoss]
  check_tosser.py msgids INBOUND_A INBOUND_B --area TAG --address ADDR
  check_tosser.py recipes DOC --qxlst PROGRAM --upload-list FILE
                  --recipe NAME...

ADDR is the board that wrote the packets, --uplink the system they are
addressed to (crashmail's own address; ADDR when not given). recipes sets
up each named recipe of DOC (its marked blocks: the qxlst configuration,
crashmail.prefs and the nightly commands, with only their paths moved into
a folder of the check's own), runs its commands and checks that the
announcement is in the echo's area, not in BAD, and in the outbound for
every other node that crashmail.prefs knows (the uplink).

Exit 0 (silent) when the packets toss and every check holds, 1 when a check
fails, 3 when the reader refused a packet or a message or tossed nothing
into the area, 77 when the reader is missing, so that ctest counts the test
as skipped; with QXLST_REQUIRE_TOSSER=1 a missing crashmail, and with
QXLST_REQUIRE_IFTOSS=1 a missing iftoss, is a failure, for CI.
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
# A plain area header, centred, and the one that continues it.
AREA_HEADER = re.compile(" *\u2591\u2592\u2593\u2588 (.*) \u2588\u2593\u2592\u2591 *")
CONTINUED = re.compile(" *\u2591\u2592\u2593\u2588 (.*) \\(continued\\) \u2588\u2593\u2592\u2591")


class Missing(Exception):
    """The reader is not installed here; requirement names the variable
    that makes that a failure."""

    def __init__(self, what, requirement="QXLST_REQUIRE_TOSSER"):
        super().__init__(what)
        self.requirement = requirement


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


# ---- iftoss ------------------------------------------------------------------

IFTOSS = "/usr/lib/ifmail/iftoss"
# iftoss hands news to the rnews and mail to the sendmail of its
# configuration: here stand-ins that keep what they are given. An empty
# folder of translation tables keeps the text's CP437 bytes as they are.
IFTOSS_CONFIG = """\
logfile {root}/iflog
errfile {root}/iferr
debugfile {root}/ifdebug
address {uplink}
{password_line}
myfqdn bbs.example.org
inbound {root}/spool
outbound {root}/spool
database {root}/spool/ifdbm
sequencer {root}/spool/seq
msgidbm {root}/spool/ifmsgids
newslog {root}/newslog
areas {root}/Areas
maptabdir {root}/maptabs
defaultftnchar cp437
defaultrfcchar iso-8859-1
sendmail {root}/keep mail
rnews {root}/keep news
"""
KEEP = """\
#!/bin/sh
cat > "$(dirname "$0")/handed/$1.$$"
"""
RNEWS_BATCH = re.compile(rb"#! rnews (\d+)\n")


def iftoss():
    if not os.access(IFTOSS, os.X_OK):
        raise Missing(f"iftoss at {IFTOSS} (Debian package ifgate; `make test-ifgate`"
                      " installs it)",
                      "QXLST_REQUIRE_IFTOSS")
    return IFTOSS


def gate(inbound, area, origin, uplink=None, password=""):
    """Has iftoss gate INBOUND's packets to news; returns the articles as
    messages, in the packets' order."""
    program = iftoss()
    packets = sorted(p for p in Path(inbound).iterdir() if p.suffix.lower() == ".pkt")
    if not packets:
        raise Refused([f"{inbound}: no .pkt file to toss"])
    messages = []
    with tempfile.TemporaryDirectory(prefix=f"{ME}.") as temp:
        root = Path(temp)
        for name in ("spool", "maptabs", "handed"):
            (root / name).mkdir()
        password_line = f"packetpasswd {origin} {password}" if password else ""
        (root / "config").write_text(IFTOSS_CONFIG.format(
            root=root, uplink=uplink or origin, password_line=password_line), encoding="ascii")
        (root / "Areas").write_text(f"{area} fido.{area.lower()} local\n", encoding="ascii")
        (root / "keep").write_text(KEEP, encoding="ascii")
        (root / "keep").chmod(0o755)
        for packet in packets:
            with packet.open("rb") as data:
                result = subprocess.run([program, "-I", str(root / "config")], stdin=data,
                                        capture_output=True, check=False)
            log = ""
            for name in ("iflog", "iferr"):
                if (root / name).exists():
                    log += (root / name).read_text(errors="replace")
            if result.returncode != 0:
                raise Refused([f"iftoss refused {packet.name} (status {result.returncode})"]
                              + [f"iftoss's log: {line}" for line in log.splitlines()])
            handed = sorted((root / "handed").iterdir(), key=lambda f: f.stat().st_mtime_ns)
            for kept in handed:
                if kept.name.startswith("mail."):
                    raise Refused([f"iftoss made mail of {packet.name}, not news"])
                messages += articles(kept.read_bytes(), kept.name)
                kept.unlink()
    if not messages:
        raise Refused([f"iftoss gated nothing of {inbound}"])
    return messages


def articles(batch, name):
    """The articles of an rnews batch, as messages."""
    found = []
    at = 0
    while at < len(batch):
        match = RNEWS_BATCH.match(batch, at)
        if not match:
            raise Broken(f"{name}: no '#! rnews' line at byte {at}")
        start = match.end()
        at = start + int(match.group(1))
        found.append(article_message(batch[start:at].decode("cp437")))
    return found


def article_message(text):
    head, _, body = text.partition("\n\n")
    headers = []
    for line in head.split("\n"):
        if line[:1] in (" ", "\t") and headers:
            headers[-1][1] += " " + line.strip()
        else:
            key, _, value = line.partition(":")
            headers.append([key, value.strip()])

    def every(key):
        return [value for k, value in headers if k.lower() == key.lower()]

    def one(key):
        values = every(key)
        return values[0] if values else None

    lines = body.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    sender = one("From") or ""
    return {
        "from": sender.split(" <", 1)[0], "subject": one("Subject"),
        "area": one("X-FTN-AREA"), "msgid": one("X-FTN-MSGID"),
        "kludges": [f"{key[6:]}: {value}" for key, value in headers
                    if key.startswith("X-FTN-")],
        "lines": lines,
        "tears": [f"--- {value}" for value in every("X-FTN-Tearline")],
        "origins": [f" * Origin: {value}" for value in every("X-FTN-Origin")],
    }


# ---- recipes -----------------------------------------------------------------

# A marked block of the doc: the HTML comment naming its recipe and what it
# is (a file's path, or "commands"), then a fenced block.
RECIPE_BLOCK = re.compile(r"^<!-- recipe (\S+): (\S+) -->\n```[^\n]*\n(.*?)^```$",
                          re.MULTILINE | re.DOTALL)
# The recipes' paths: the board's, the tosser's and its configuration's.
RECIPE_PATH = re.compile(r"(?<![\w/.])/(srv|var|etc)/")
PREFS_PATH = re.compile(r'"(/[^"]*)"')
PREFS_FOLDERS = ("INBOUND", "OUTBOUND", "TEMPDIR", "CREATEPKTDIR", "PACKETDIR")
PACKET_JOB = re.compile(r"^FILE=(\S+) .*/PKT=(\S+)", re.MULTILINE)
ECHOMAIL_TEXT = re.compile(r"^AREA:(\S+)\r(?:.*\r)?\x01MSGID: ([^\r]+)\r", re.DOTALL)


def recipe_blocks(doc):
    recipes = {}
    for name, part, text in RECIPE_BLOCK.findall(Path(doc).read_text(encoding="utf-8")):
        if part in recipes.setdefault(name, {}):
            raise Broken(f"{doc}: recipe {name} has two {part} blocks")
        recipes[name][part] = text
    return recipes


def config_value(text, key):
    values = [line[len(key) + 1:] for line in text.splitlines() if line.startswith(key + "=")]
    return values[-1] if values else None


def prefs_paths(prefs, keyword):
    """The quoted paths of crashmail.prefs' KEYWORD lines."""
    return [Path(path) for line in prefs.splitlines() if line.split()[:1] == [keyword]
            for path in PREFS_PATH.findall(line)]


def prefs_areas(prefs):
    """The JAM base of each AREA of crashmail.prefs."""
    return {words[1].strip('"'): words[-1].strip('"')
            for words in (line.split() for line in prefs.splitlines()) if words[:1] == ["AREA"]}


def word(data, at):
    return struct.unpack_from("<H", data, at)[0]


def packet_messages(data):
    """The destination of an FTS-0001 packet (type 2+) and its message texts."""
    if len(data) < 60 or word(data, 18) != 2:
        raise Broken("not a type 2 packet")
    destination = (word(data, 48), word(data, 22), word(data, 2), word(data, 52))
    texts = []
    at = 58
    while word(data, at) == 2:
        at += 14 + 20          # the message's fixed fields, its date
        fields = []
        for _ in range(4):     # to, from, subject, text
            end = data.index(b"\0", at)
            fields.append(data[at:end])
            at = end + 1
        texts.append(fields[3].decode("cp437"))
    return destination, texts


def check_recipe(name, parts, args):
    differences = []
    where = f"recipe {name}"
    configs = [part for part in parts if part.endswith(".CFG")]
    prefs_parts = [part for part in parts if part.endswith("crashmail.prefs")]
    if len(configs) != 1 or len(prefs_parts) != 1 or "commands" not in parts:
        raise Broken(f"{where}: needs one .CFG, one crashmail.prefs and the commands,"
                     f" has {sorted(parts)}")
    crashmail()
    with tempfile.TemporaryDirectory(prefix=f"{ME}.") as temp:
        root = Path(temp)

        def moved(text):
            return RECIPE_PATH.sub(lambda m: f"{root}/{m.group(1)}/", text)

        config, prefs = moved(parts[configs[0]]), moved(parts[prefs_parts[0]])
        board = Path(moved(configs[0])).parent
        board.mkdir(parents=True)
        Path(moved(configs[0])).write_text(config, encoding="ascii")
        shutil.copyfile(args.upload_list, board / config_value(config, "INPUT"))
        Path(moved(prefs_parts[0])).parent.mkdir(parents=True, exist_ok=True)
        Path(moved(prefs_parts[0])).write_text(prefs, encoding="ascii")
        # The folders that the sysop makes once, before the first night.
        for line in prefs.splitlines():
            for path in PREFS_PATH.findall(line):
                folder = Path(path) if line.split()[0] in PREFS_FOLDERS else Path(path).parent
                folder.mkdir(parents=True, exist_ok=True)
        jobs = PACKET_JOB.findall(config)
        if len(jobs) != 1:
            raise Broken(f"{where}: {len(jobs)} /PKT= jobs, expected one")
        folder, tag = jobs[0]
        Path(folder).mkdir(parents=True, exist_ok=True)
        (root / "bin").mkdir()
        (root / "bin" / "qxlst").symlink_to(Path(args.qxlst).resolve())

        env = dict(os.environ, PATH=f"{root}/bin:{os.environ.get('PATH', '/usr/bin:/bin')}")
        result = subprocess.run(["sh", "-e", "-c", moved(parts["commands"])], cwd=root, env=env,
                                capture_output=True, text=True, errors="replace",
                                stdin=subprocess.DEVNULL, check=False)
        if result.returncode != 0:
            said = (result.stdout + result.stderr).strip().splitlines()
            raise Broken(f"{where}: the commands ended with {result.returncode}: "
                         + " / ".join(said[-5:]))

        areas = prefs_areas(prefs)
        if tag not in areas or "BAD" not in areas:
            raise Broken(f"{where}: crashmail.prefs has no AREA for {tag} or BAD")
        for message in read_jam(areas["BAD"], "BAD"):
            reason = next((line[6:] for line in message["text"].splitlines()
                           if line.startswith("ERROR:")), "no reason given")
            differences.append(f"{where}: crashmail put {message['subject']!r} into BAD: {reason}")
        messages = read_jam(areas[tag], tag)
        address = config_value(config, "ADDRESS")
        subject = f"New files on {config_value(config, 'BBS')}"
        announced = [m for m in messages if m["subject"] == subject
                     and m["from"] == config_value(config, "SYSOP")
                     and m["msgid"] and msgid_address(m["msgid"]) == address]
        if not announced:
            differences.append(f"{where}: no announcement from {address} in {tag}"
                               f" ({len(messages)} messages there)")
        msgids = {m["msgid"] for m in announced}

        outbounds = set(prefs_paths(prefs, "OUTBOUND") + prefs_paths(prefs, "PACKETDIR"))
        sent = {}
        for packet in (p for outbound in outbounds for p in outbound.rglob("*.pkt")):
            destination, texts = packet_messages(packet.read_bytes())
            for text in texts:
                match = ECHOMAIL_TEXT.match(text)
                if match and match.group(1) == tag:
                    sent.setdefault(destination, set()).add(match.group(2))
        # Every node the tosser knows, but the one the announcement comes
        # from, is an uplink that must get it.
        uplinks = [line.split()[1] for line in prefs.splitlines() if line.split()[:1] == ["NODE"]
                   and address_key(line.split()[1]) != address_key(address)]
        if not uplinks:
            differences.append(f"{where}: crashmail.prefs has no NODE to send the echo to")
        for link in uplinks:
            if not msgids or not msgids <= sent.get(address_key(link), set()):
                differences.append(f"{where}: the announcement is not in a packet for {link}"
                                   f" in the outbound (packets for {sorted(sent)})")
        for log in prefs_paths(prefs, "LOGFILE") if differences else []:
            if log.exists():
                differences += [f"{where}: crashmail's log: {line}" for line in
                                LOGGED_PROBLEM.findall(log.read_text(errors="replace"))]
    return differences


def check_recipes(args):
    recipes = recipe_blocks(args.doc)
    differences = []
    for name in args.recipe:
        if name not in recipes:
            differences.append(f"{args.doc} has no recipe {name} (it has {sorted(recipes)})")
        else:
            differences += check_recipe(name, recipes[name], args)
    return differences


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


def message_parts(message):
    """The listing lines of a message, its tear lines and the lines after
    its tear line (its origin)."""
    if "tears" in message:      # iftoss shows them as headers
        return message["lines"], message["tears"], message["origins"]
    lines = message["text"].split("\n")
    if lines[-1] == "":
        lines.pop()
    # JAM keeps the text whole: the message's own tear line is its last.
    tear = next((i for i in range(len(lines) - 1, -1, -1)
                 if lines[i] == "---" or lines[i].startswith("--- ")), None)
    if tear is None:
        return lines, [], []
    return lines[:tear], [lines[tear]], lines[tear + 1:]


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
        if message["area"] != args.area:
            differences.append(f"{where}: in area {message['area']!r}, expected {args.area!r}")
        if "to" in message and message["to"] != "All":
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

        listing, tears, origins = message_parts(message)
        if not tears:
            differences.append(f"{where}: no tear line ('--- ...')")
        elif len(tears) > 1:
            differences.append(f"{where}: tear lines {tears!r}, expected one")
        elif args.tear is not None and tears[0] != f"--- {args.tear}":
            differences.append(f"{where}: tear line {tears[0]!r}, expected"
                               f" {'--- ' + args.tear!r}")
        if tears:
            if len(origins) != 1 or not origins[0].startswith(" * Origin: "):
                differences.append(f"{where}: after the tear line {origins!r},"
                                   " expected one origin line")
            elif args.origin_board is not None:
                origin = f" * Origin: {args.origin_board} ({args.address})"
                if origins[0] != origin:
                    differences.append(f"{where}: origin line {origins[0]!r}, expected {origin!r}")
            elif not origins[0].endswith(f"({args.address})"):
                differences.append(f"{where}: origin line {origins[0]!r} does not end with"
                                   f" ({args.address})")
        if not listing:
            differences.append(f"{where}: no listing line")
        text = listing
        # A message that begins inside an area repeats its header, marked
        # as continued, which the listing has only once.
        continued = CONTINUED.fullmatch(text[1]) if len(text) >= 3 else None
        if continued and text[0] == "" and text[2] == "":
            area = next((m.group(1) for _, line in reversed(got)
                         if (m := AREA_HEADER.fullmatch(line))), None)
            if number == 1 or not area or not area.startswith(continued.group(1)):
                differences.append(f"{where}: begins with {text[1].strip()!r}, but"
                                   f" the area listed before it is {area!r}")
            if len(text[1]) > 79:
                differences.append(f"{where}: its continued header is {len(text[1])} columns")
            text = text[3:]
        got.extend((number, line) for line in text)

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
    expect.add_argument("--tear", help="the tear line's text after '--- '")
    expect.add_argument("--reader", choices=("crashmail", "iftoss"), default="crashmail")
    recipes = sub.add_parser("recipes")
    recipes.add_argument("doc", type=Path)
    recipes.add_argument("--qxlst", required=True, type=Path)
    recipes.add_argument("--upload-list", required=True, type=Path)
    recipes.add_argument("--recipe", required=True, action="append")
    args = parser.parse_args()
    if args.command in ("toss", "expect") and args.password and len(args.password) > 8:
        parser.error("a packet password has 8 characters at most")

    try:
        if args.command == "msgids":
            differences = check_msgids(args)
        elif args.command == "recipes":
            differences = check_recipes(args)
        elif args.command == "expect" and args.reader == "iftoss":
            messages = gate(args.inbound, args.area, args.address, args.uplink, args.password)
            differences = check_expect(messages, args)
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
        if os.environ.get(missing.requirement) == "1":
            print(f"{ME}: missing {missing}, and {missing.requirement}=1", file=sys.stderr)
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
