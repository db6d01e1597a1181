#!/usr/bin/python3
"""Checks the nightly run's HTML page, Atom feed and JSON document with the
clients their readers use.

  check_clients.py html FILE...
  check_clients.py layout FILE...
  check_clients.py atom FILE [--ids IDS_FILE] [--times TIMES_FILE] [--count N]
  check_clients.py json FILE

Exit 0 (silent) when every client accepts the files, 1 when one objects,
77 when a client is missing, so that ctest counts the test as skipped; with
QXLST_REQUIRE_WEB_CLIENTS=1 a missing client is a failure, for CI.
"""

import argparse
import datetime
import functools
import http.server
import json
import os
import re
import shutil
import subprocess
import sys
import threading
import time
import urllib.parse
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent.parent
SCHEMA = ROOT / "doc" / "qxlst-listing.schema.json"
ATOM_RNC = HERE / "atom.rnc"
DEFAULT_VNU = ROOT / "build" / "web-tools" / "node_modules" / "vnu-jar" / "build" / "dist" / "vnu.jar"
DEFAULT_NODE_MODULES = ROOT / "build" / "web-tools" / "node_modules"
LAYOUT_SCRIPT = HERE / "check_layout.js"


class Missing(Exception):
    """A client that is not installed here."""


class Objection(Exception):
    """A client rejected a file; lines holds what it said, or (file, what) pairs."""

    def __init__(self, client, file, lines):
        super().__init__(client)
        self.client = client
        lines = [lines] if isinstance(lines, str) else lines
        self.lines = [line if isinstance(line, tuple) else (file, line) for line in lines]


def need_program(name):
    path = shutil.which(name)
    if path is None:
        raise Missing(f"{name} (not on PATH)")
    return path


def need_module(name):
    try:
        return __import__(name)
    except ImportError as error:
        raise Missing(f"Python module {name} ({error})") from None


def run(argv):
    return subprocess.run(argv, capture_output=True, text=True, errors="replace",
                          stdin=subprocess.DEVNULL, check=False)


def said(result):
    """What a failed command said, less the jing wrapper's own noise about jars."""
    lines = [line for line in (result.stdout + result.stderr).splitlines()
             if line.strip() and not line.startswith("[warning] ")]
    return lines or [f"exit status {result.returncode}, no message"]


# ---- html --------------------------------------------------------------------

def check_html(files):
    vnu = Path(os.environ.get("VNU_JAR") or DEFAULT_VNU)
    if not vnu.is_file():
        raise Missing(f"the Nu Html Checker's vnu.jar ({vnu}; set VNU_JAR)")
    java = need_program("java")
    html5lib = need_module("html5lib")

    names = " ".join(map(str, files))
    result = run([java, "-jar", str(vnu), "--format", "json", "--stdout",
                  "--also-check-css", *map(str, files)])
    try:
        messages = json.loads(result.stdout)["messages"]
    except (ValueError, KeyError, TypeError):
        raise Objection("vnu", names, said(result)) from None
    objections = []
    for m in messages:
        # Plain "info" messages are hints, not faults; anything else the
        # checker says (errors, warnings, "non-document-error") fails.
        if m.get("type") == "info" and m.get("subType") != "warning":
            continue
        where = m.get("url", names).removeprefix("file:")
        kind = m.get("subType") or m.get("type")
        # The extract too: with --also-check-css vnu gives HTML files' line
        # numbers one too low.
        near = f" (near {json.dumps(m['extract'], ensure_ascii=False)})" if m.get("extract") else ""
        objections.append((where, f"line {m.get('lastLine', '?')}: {kind}: {m.get('message')}{near}"))
    if objections:
        raise Objection("vnu", names, objections)
    if result.returncode != 0:
        raise Objection("vnu", names, said(result))

    for file in files:
        parser = html5lib.HTMLParser(strict=False, namespaceHTMLElements=False)
        with open(file, "rb") as stream:
            parser.parse(stream)
        if parser.errors:
            raise Objection("html5lib", file, [
                f"line {pos[0]} column {pos[1]}: {html5lib.constants.E.get(code, code) % (vars or {})}"
                for pos, code, vars in parser.errors])


# ---- layout ------------------------------------------------------------------

class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, format, *args):
        pass


def check_layout(files):
    """The pages in headless Chromium at 390 and 1280 px, served with the
    folder they are in from 127.0.0.1, as a web server would serve them."""
    node = need_program("node")
    modules = Path(os.environ.get("WEB_TOOLS_NODE_MODULES") or DEFAULT_NODE_MODULES)
    if not (modules / "puppeteer-core").is_dir():
        raise Missing(f"puppeteer-core ({modules}; set WEB_TOOLS_NODE_MODULES)")
    root = Path.cwd().resolve()
    paths = []
    for file in files:
        try:
            paths.append(file.resolve().relative_to(root))
        except ValueError:
            raise Objection("layout", str(file), "not under the folder served") from None
    handler = functools.partial(QuietHandler, directory=str(root))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    try:
        base = f"http://127.0.0.1:{server.server_address[1]}/"
        urls = [base + urllib.parse.quote(path.as_posix()) for path in paths]
        env = dict(os.environ, NODE_PATH=str(modules))
        result = subprocess.run([node, str(LAYOUT_SCRIPT), *urls], capture_output=True,
                                text=True, errors="replace", stdin=subprocess.DEVNULL,
                                env=env, check=False)
    finally:
        server.shutdown()
        server.server_close()
    if result.returncode == 77:
        raise Missing(result.stdout.strip())
    if result.returncode != 0:
        raise Objection("chromium", " ".join(map(str, files)), said(result))


# ---- atom --------------------------------------------------------------------

def iso(parsed):
    return time.strftime("%Y-%m-%dT%H:%M:%SZ", parsed) if parsed else "-"


def check_atom(file, ids_file, count, times_file=None):
    feedparser = need_module("feedparser")
    with open(file, "rb") as stream:
        data = stream.read()
    # Bytes, not the name: feedparser must never take the argument for a URL.
    feed = feedparser.parse(data)
    if feed.bozo:
        raise Objection("feedparser", file, f"bozo: {feed.get('bozo_exception')}")
    if feed.get("version") != "atom10":
        raise Objection("feedparser", file, f"read it as {feed.get('version') or 'nothing known'}, not Atom 1.0")
    problems = []
    if not feed.feed.get("title"):
        problems.append("the feed has no title")
    if not feed.feed.get("id"):
        problems.append("the feed has no id")
    entries = feed.entries
    if count is not None and len(entries) != count:
        problems.append(f"{len(entries)} entries, expected {count}")
    seen = set()
    for n, entry in enumerate(entries, 1):
        missing = [what for what, ok in (
            ("id", entry.get("id")),
            ("title", entry.get("title")),
            # dict.get: feedparser's own get falls back to <published>.
            ("updated date", dict.get(entry, "updated_parsed")),
            ("published date", dict.get(entry, "published_parsed")),
            # Not entry.link: feedparser fills that in from the id.
            ("alternate link", any(link.get("rel") == "alternate" and link.get("href")
                                   for link in entry.get("links", []))),
            # summary_detail exists only for a real <summary>; feedparser
            # copies <content> into "summary" too.
            ("summary", "summary_detail" in entry),
        ) if not ok]
        if missing:
            problems.append(f"entry {n} has no {', no '.join(missing)}")
        if entry.get("id") in seen:
            problems.append(f"entry {n} repeats the id {entry.get('id')}")
        seen.add(entry.get("id"))
    if problems:
        raise Objection("feedparser", file, problems)

    jing = need_program("jing")
    result = run([jing, "-c", str(ATOM_RNC), str(file)])
    if result.returncode != 0:
        raise Objection("jing (RFC 4287 grammar)", file, said(result))

    if ids_file is not None:
        with open(ids_file, "w", encoding="utf-8") as out:
            out.writelines(f"{entry.get('id')}\n" for entry in entries)
    if times_file is not None:
        # The feed's time, then each entry's id and times, as the reader has them.
        with open(times_file, "w", encoding="utf-8") as out:
            out.write(f"feed {iso(feed.feed.get('updated_parsed'))}\n")
            out.writelines(f"{entry.get('id')} {iso(dict.get(entry, 'published_parsed'))} "
                           f"{iso(dict.get(entry, 'updated_parsed'))}\n" for entry in entries)


# ---- json --------------------------------------------------------------------

DATE_TIME = re.compile(r"^(\d{4})-(\d{2})-(\d{2})[Tt](\d{2}):(\d{2}):(\d{2})(\.\d+)?([Zz]|[+-](\d{2}):(\d{2}))$")


def rfc3339_date_time(instance):
    """RFC 3339 date-time, for a jsonschema that lacks its optional checker
    (Debian's has none without rfc3339-validator, and would pass anything)."""
    if not isinstance(instance, str):
        return True
    m = DATE_TIME.match(instance)
    if not m:
        return False
    year, month, day, hour, minute, second = (int(g) for g in m.groups()[:6])
    try:
        datetime.date(year, month, day)
    except ValueError:
        return False
    offset_ok = m.group(9) is None or (int(m.group(9)) < 24 and int(m.group(10)) < 60)
    return hour < 24 and minute < 60 and second <= 60 and offset_ok


def no_duplicate_keys(pairs):
    keys = [key for key, _ in pairs]
    repeated = sorted({key for key in keys if keys.count(key) > 1})
    if repeated:
        raise ValueError(f"key {', '.join(map(repr, repeated))} given twice in one object")
    return dict(pairs)


def reject_constant(name):
    raise ValueError(f"{name} is not JSON")


def check_json(file):
    jsonschema = need_module("jsonschema")
    with open(SCHEMA, encoding="utf-8") as stream:
        schema = json.load(stream)
    try:
        jsonschema.Draft202012Validator.check_schema(schema)
    except jsonschema.SchemaError as error:
        raise Objection("jsonschema", SCHEMA, f"the schema itself: {error.message}") from None
    formats = jsonschema.FormatChecker()
    if "date" not in formats.checkers:
        raise Missing("jsonschema's date format checker")
    if "date-time" not in formats.checkers:
        formats.checks("date-time")(rfc3339_date_time)
    validator = jsonschema.Draft202012Validator(schema, format_checker=formats)

    try:
        with open(file, encoding="utf-8") as stream:
            document = json.load(stream, object_pairs_hook=no_duplicate_keys,
                                 parse_constant=reject_constant)
    except (ValueError, UnicodeDecodeError) as error:
        raise Objection("json (Python)", file, str(error)) from None
    errors = sorted(validator.iter_errors(document), key=lambda e: list(map(str, e.absolute_path)))
    if errors:
        raise Objection("jsonschema", file, [f"at {e.json_path}: {e.message}" for e in errors])

    jq = need_program("jq")
    result = run([jq, "-e", ".", str(file)])
    if result.returncode != 0:
        raise Objection("jq", file, said(result))


# ---- main --------------------------------------------------------------------

def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    sub = parser.add_subparsers(dest="command", required=True)
    html = sub.add_parser("html")
    html.add_argument("files", nargs="+", type=Path)
    layout = sub.add_parser("layout")
    layout.add_argument("files", nargs="+", type=Path)
    atom = sub.add_parser("atom")
    atom.add_argument("file", type=Path)
    atom.add_argument("--ids", type=Path)
    atom.add_argument("--times", type=Path)
    atom.add_argument("--count", type=int)
    js = sub.add_parser("json")
    js.add_argument("file", type=Path)
    args = parser.parse_args()

    me = "check_clients"
    # vnu passes a file it cannot read without a word.
    for file in getattr(args, "files", None) or [args.file]:
        if not file.is_file():
            print(f"{me}: {file}: no such file", file=sys.stderr)
            return 1
    try:
        if args.command == "html":
            check_html(args.files)
        elif args.command == "layout":
            check_layout(args.files)
        elif args.command == "atom":
            check_atom(args.file, args.ids, args.count, args.times)
        else:
            check_json(args.file)
    except Missing as missing:
        if os.environ.get("QXLST_REQUIRE_WEB_CLIENTS") == "1":
            print(f"{me}: missing {missing}, and QXLST_REQUIRE_WEB_CLIENTS=1", file=sys.stderr)
            return 1
        print(f"{me}: missing {missing}; skipping", file=sys.stderr)
        return 77
    except Objection as objection:
        for file, line in objection.lines:
            print(f"{me}: {objection.client} objected to {file}: {line}", file=sys.stderr)
        return 1
    except OSError as error:
        print(f"{me}: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
