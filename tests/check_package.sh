#!/bin/bash
# Checks the Debian package that `make package` built in BUILD_DIR: lintian
# finds no error, the control fields and the file list are Debian's, and the
# binary extracted from it runs the example board.
# Usage: tests/check_package.sh BUILD_DIR
set -euo pipefail

build=$1
source_dir=$(cd "$(dirname "$0")/.." && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)
deb="$build/qxlst_${version}_${arch}.deb"
work=$(mktemp -d)
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

expect_equal() {  # what, expected, actual
  [ "$2" = "$3" ] || fail "$1: expected '$2', got '$3'"
}

[ -n "$version" ] || { echo "FAIL: no project version in $build"; exit 1; }
[ -f "$deb" ] || { echo "FAIL: $deb was not built"; exit 1; }
echo "== $deb"

echo "== lintian (errors fail; warnings and notes are listed)"
# lintian warns when it runs as root, which CI does; that line is noise.
lintian_status=0
lintian --fail-on error --display-info "$deb" > "$work/lintian" 2>&1 ||
  lintian_status=$?
grep -v 'running with root privileges' "$work/lintian" || true
[ "$lintian_status" -eq 0 ] || fail "lintian found errors"

echo "== control fields"
field() { dpkg-deb -f "$deb" "$1"; }
expect_equal Package qxlst "$(field Package)"
expect_equal Version "$version" "$(field Version)"
expect_equal Architecture "$arch" "$(field Architecture)"
expect_equal Section utils "$(field Section)"
[[ "$(field Maintainer)" =~ ^[^\<\>]+\ \<[^@\<\>\ ]+@[^@\<\>\ ]+\>$ ]] ||
  fail "Maintainer is not 'Name <address>': $(field Maintainer)"
[[ "$(field Depends)" =~ (^|, )libc6\ \(\>=\ [0-9.]+\) ]] ||
  fail "Depends does not name libc6 with a version: $(field Depends)"

echo "== files"
expected_files="./usr/bin/qxlst
./usr/share/doc/qxlst/README.md
./usr/share/doc/qxlst/changelog.gz
./usr/share/doc/qxlst/copyright
./usr/share/doc/qxlst/doc/README.md
./usr/share/doc/qxlst/doc/behaviour.md
./usr/share/doc/qxlst/doc/checking.md
./usr/share/doc/qxlst/doc/development.md
./usr/share/doc/qxlst/doc/echomail.md
./usr/share/doc/qxlst/doc/listing.png
./usr/share/doc/qxlst/doc/performance.md
./usr/share/doc/qxlst/doc/reliability.md
./usr/share/doc/qxlst/doc/usage.md
./usr/share/doc/qxlst/doc/web-files.md
./usr/share/doc/qxlst/doc/windows.md
./usr/share/doc/qxlst/examples/FOOTER.ANS
./usr/share/doc/qxlst/examples/HEADER.ANS
./usr/share/doc/qxlst/examples/QXLST.CFG
./usr/share/doc/qxlst/examples/UPLOADS.LST
./usr/share/doc/qxlst/examples/qxlst.cron
./usr/share/doc/qxlst/examples/qxlst.service
./usr/share/doc/qxlst/examples/qxlst.timer
./usr/share/doc/qxlst/qxlst-listing.schema.json
./usr/share/man/man1/qxlst.1.gz"
expect_equal "files (not directories)" "$expected_files" \
  "$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | LC_ALL=C sort)"
dpkg-deb -c "$deb" | awk '$2 != "root/root" {bad = 1} END {exit bad}' ||
  fail "a file not owned by root/root"

root="$work/root"
dpkg-deb -x "$deb" "$root"
doc="$root/usr/share/doc/qxlst"
# Each text is taken whole before grep looks at it: with pipefail, a grep
# -q or head that stops reading early kills the writer (SIGPIPE) and fails
# the pipe whatever grep found.
sections=$(readelf -S "$root/usr/bin/qxlst")
grep -q -e '\.symtab' -e '\.debug' <<<"$sections" &&
  fail "usr/bin/qxlst is not stripped"
for gz in "$doc/changelog.gz" "$root/usr/share/man/man1/qxlst.1.gz"; do
  gzip -t "$gz" || fail "$gz is not gzip"
  # gzip -n leaves out the name (flag bit 3) and the time stamp (bytes 4-7).
  header=$(od -An -tx1 -N8 "$gz" | tr -d ' \n')
  expect_equal "${gz#"$root"} gzip header" "1f8b080000000000" "$header"
done
expect_equal "changelog's newest version" "$version" \
  "$(zcat "$doc/changelog.gz" | dpkg-parsechangelog -l- -SVersion)"
head -1 "$doc/copyright" | grep -q '^Format: .*copyright-format/1.0/$' ||
  fail "copyright is not in the machine-readable format"
man_page=$(zcat "$root/usr/share/man/man1/qxlst.1.gz")
man_top=$(sed -n 1,5p <<<"$man_page")
grep -q "^\.TH QXLST 1 [0-9-]* \"qxlst $version\"" <<<"$man_top" ||
  fail "man page does not carry version $version"
cmp -s "$source_dir/examples/UPLOADS.LST" "$doc/examples/UPLOADS.LST" ||
  fail "examples/UPLOADS.LST differs from the source"
# The recipes for running it every night, as contrib/ has them.
for recipe in qxlst.cron qxlst.service qxlst.timer; do
  cmp -s "$source_dir/contrib/$recipe" "$doc/examples/$recipe" ||
    fail "examples/$recipe differs from contrib/$recipe"
done

echo "== the extracted binary on the example board"
expect_equal "--version" "qxlst $version" "$("$root/usr/bin/qxlst" --version)"
board="$work/board"
cp -r "$doc/examples" "$board"
status=0
(cd "$board" && "$root/usr/bin/qxlst" QXLST.CFG > "$work/log" 2>&1) ||
  status=$?
expect_equal "exit status" 0 "$status"
expect_equal "last line" "Returning to OS" "$(tail -n 1 "$work/log")"
expect_equal "board after the run" \
  "FOOTER.ANS HEADER.ANS NEWALL.TXT NEWANSI.TXT NEWFILES.TXT NEWMSG.TXT QXLST.CFG UPLOADS.LST qxlst.cron qxlst.service qxlst.timer" \
  "$(cd "$board" && LC_ALL=C && echo *)"
# The first entry as the plain style writes it: 12-column name, size in
# four columns, both description parts joined by one blank, CR LF.
grep -q $'^ARJ275.ZIP   312k ARJ archiver v2.75, shareware edition with docs\r$' \
  "$board/NEWFILES.TXT" || fail "NEWFILES.TXT lacks the ARJ275.ZIP line"

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed; the extracted package is kept in $work"
  exit 1
fi
rm -rf "$work"
echo "== package checks passed"
