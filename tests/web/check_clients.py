#!/usr/bin/python3
"""Checks the nightly run's HTML page, Atom feed and JSON document with the
clients their readers use.

  check_clients.py html FILE...
  check_clients.py layout FILE...
  check_clients.py atom FILE [--ids IDS_FILE] [--times TIMES_FILE] [--count N]
  check_clients.py json FILE
  check_clients.py links ROOT PORT FILE...

links serves ROOT on 127.0.0.1:PORT and follows every link of the feeds,
JSON documents and pages among FILE (paths under ROOT): each must be a
local address of that server, be served, and lead to what it names (the
feed itself for its self link, the enclosure's length in bytes, the
fragment's id on the page); the feeds' ids must differ.

Exit 0 (silent) when every client accepts the files, 1 when one objects,
77 when a client is missing, so that ctest counts the test as skipped; with
QXLST_REQUIRE_WEB_CLIENTS=1 a missing client is a failure, for CI.
"""

import argparse
import datetime
import functools
import html.parser
import http.server
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import urllib.error
import urllib.parse
import urllib.request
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
    with tempfile.TemporaryDirectory() as scratch:
        readable = file
        try:
            os.fsencode(str(file)).decode("utf-8")
        except UnicodeDecodeError:
            # Java cannot open a name whose bytes are not UTF-8: a copy.
            readable = Path(scratch) / "feed.xml"
            readable.write_bytes(data)
        result = run([jing, "-c", str(ATOM_RNC), str(readable)])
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



# ---- links -------------------------------------------------------------------

class PageParts(html.parser.HTMLParser):
    """The ids of a page and the addresses its links and anchors lead to."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.ids = set()
        self.hrefs = []

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if "id" in attrs:
            self.ids.add(attrs["id"])
        if tag in ("a", "link") and attrs.get("href"):
            self.hrefs.append(attrs["href"])


def serve(root, port):
    """A server of root's files whose paths are the URL's bytes as they stand,
    so that a name that is not UTF-8 is found as the disk has it."""

    class Handler(http.server.SimpleHTTPRequestHandler):
        def translate_path(self, path):
            path = urllib.parse.urlsplit(path).path
            parts = [os.fsdecode(urllib.parse.unquote_to_bytes(part))
                     for part in path.split("/") if part]
            if any(part in (".", "..") for part in parts):
                return os.fsdecode(b"/nonexistent")
            return os.path.join(os.fsdecode(os.fsencode(str(root))), *parts)

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def fetch(url):
    """The status, headers and body the server gives url, which must be its."""
    with urllib.request.urlopen(url, timeout=10) as response:
        return response.status, response.headers, response.read()


def check_links(root, port, files):
    feedparser = need_module("feedparser")
    server = serve(root, port)
    origins = {f"http://127.0.0.1:{port}", f"http://localhost:{port}"}
    problems = []
    pages = {}  # a page's address: its ids
    feed_ids = {}

    def follow(file, url, what, expect=None, length=None):
        split = urllib.parse.urlsplit(url)
        if f"{split.scheme}://{split.netloc}" not in origins:
            problems.append((file, f"{what} {url} is not this server's"))
            return
        try:
            status, headers, body = fetch(urllib.parse.urlunsplit(split._replace(fragment="")))
        except (urllib.error.URLError, OSError) as error:
            problems.append((file, f"{what} {url}: {error}"))
            return
        if status != 200:
            problems.append((file, f"{what} {url}: status {status}"))
        if expect is not None and body != expect:
            problems.append((file, f"{what} {url} serves another file"))
        if length is not None and len(body) != int(length):
            problems.append((file, f"{what} {url} has {len(body)} bytes, the link says {length}"))
        if split.fragment:
            page = PageParts()
            page.feed(body.decode("utf-8", "replace"))
            if split.fragment not in page.ids:
                problems.append((file, f"{what} {url}: the page has no id {split.fragment!r}"))

    try:
        for file in files:
            data = file.read_bytes()
            here = f"http://127.0.0.1:{port}/" + urllib.parse.quote_from_bytes(
                os.fsencode(str(file.relative_to(root))))
            if data.startswith(b"<?xml"):
                feed = feedparser.parse(data)
                links = feed.feed.get("links", [])
                selves = [link["href"] for link in links if link.get("rel") == "self"]
                if len(selves) != 1 or feed.feed.get("id") != selves[0]:
                    problems.append((file, f"its id {feed.feed.get('id')} is not its one self link {selves}"))
                if feed.feed.get("id") in feed_ids:
                    problems.append((file, f"its id is {feed_ids[feed.feed.get('id')]}'s too"))
                feed_ids[feed.feed.get("id")] = file
                for link in links:
                    follow(file, link["href"], f"feed link {link.get('rel')}",
                           expect=data if link.get("rel") == "self" else None)
                for n, entry in enumerate(feed.entries, 1):
                    for link in entry.get("links", []):
                        follow(file, link["href"], f"entry {n} link {link.get('rel')}",
                               length=link.get("length") if link.get("rel") == "enclosure" else None)
            elif data.startswith(b"{"):
                document = json.loads(data)
                for area in document["areas"]:
                    for entry in area["files"]:
                        if "url" not in entry:
                            problems.append((file, f"{entry['name']} has no url"))
                            continue
                        follow(file, entry["url"], f"{entry['name']} url", length=entry["bytes"])
            else:
                page = PageParts()
                page.feed(data.decode("utf-8", "replace"))
                for href in page.hrefs:
                    follow(file, urllib.parse.urljoin(here, href), "page link")
    finally:
        server.shutdown()
    if problems:
        raise Objection("links (a local web server)", None, problems)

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
    ln = sub.add_parser("links")
    ln.add_argument("root", type=Path)
    ln.add_argument("port", type=int)
    ln.add_argument("files", nargs="+", type=Path)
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
        elif args.command == "links":
            check_links(args.root.resolve(), args.port,
                        [file.resolve() for file in args.files])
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
