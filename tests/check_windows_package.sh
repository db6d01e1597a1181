#!/bin/bash
# Checks the zip that `make package-windows` built in WINDOWS_BUILD_DIR:
# exactly the program, README, license, schema and example board; the example's
# configuration with CR LF line ends; a program that needs no DLL beyond
# Windows' own; and, run under Wine on the example board, the same
# listings and log, byte for byte, as the Linux program LINUX_QXLST gives.
# Usage: tests/check_windows_package.sh WINDOWS_BUILD_DIR LINUX_QXLST
set -euo pipefail

build=$1
linux_qxlst=$2
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
name="qxlst-${version}-windows-x86_64"
zip="$build/$name.zip"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

[ -n "$version" ] || { echo "FAIL: no project version in $build"; exit 1; }
[ -f "$zip" ] || { echo "FAIL: $zip was not built"; exit 1; }
echo "== $zip"

cmake -E chdir "$work" cmake -E tar xf "$zip"
files=$(cd "$work" && find . -type f | sort | tr '\n' ' ')
expected="./$name/LICENSE.txt ./$name/README.md ./$name/example/FOOTER.ANS \
./$name/example/HEADER.ANS ./$name/example/QXLST.CFG \
./$name/example/UPLOADS.LST ./$name/qxlst-listing.schema.json \
./$name/qxlst.exe "
[ "$files" = "$expected" ] || fail "files: expected '$expected', got '$files'"

config="$work/$name/example/QXLST.CFG"
lines=$(grep -c '' "$config")
crlf=$(grep -c $'\r$' "$config" || true)
[ "$lines" -gt 0 ] && [ "$lines" = "$crlf" ] ||
  fail "QXLST.CFG: $crlf of $lines lines end with CR LF"

dlls=$(x86_64-w64-mingw32-objdump -p "$work/$name/qxlst.exe" |
  sed -n 's/^\tDLL Name: //p' | tr 'A-Z' 'a-z' | sort | tr '\n' ' ')
for dll in $dlls; do
  case "$dll" in
    kernel32.dll | advapi32.dll | msvcrt.dll) ;;
    *) fail "qxlst.exe needs $dll" ;;
  esac
done

version_line=$(wine "$work/$name/qxlst.exe" --version </dev/null)
[ "$version_line" = "qxlst $version" ] ||
  fail "--version: expected 'qxlst $version', got '$version_line'"

echo "== the example board: qxlst.exe under Wine against the Linux build"
cp -r "$work/$name/example" "$work/windows"
cp -r "$work/$name/example" "$work/linux"
windows_status=0
linux_status=0
(cd "$work/windows" && wine ../"$name"/qxlst.exe QXLST.CFG \
  </dev/null >../windows.log 2>&1) || windows_status=$?
(cd "$work/linux" && "$linux_qxlst" QXLST.CFG \
  </dev/null >../linux.log 2>&1) || linux_status=$?
[ "$windows_status" = 0 ] || fail "qxlst.exe ended with status $windows_status"
[ "$linux_status" = 0 ] || fail "qxlst ended with status $linux_status"
listings=$(cd "$work/linux" && ls NEW*.TXT 2>/dev/null | tr '\n' ' ')
[ -n "$listings" ] || fail "the Linux build wrote no listing"
[ "$(ls "$work/windows" | tr '\n' ' ')" = "$(ls "$work/linux" | tr '\n' ' ')" ] ||
  fail "the two runs left different files"
for listing in $listings; do
  cmp "$work/linux/$listing" "$work/windows/$listing" ||
    fail "$listing differs"
done
cmp "$work/linux.log" "$work/windows.log" || fail "the logs differ"

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "package checks passed: $listings and the log are identical"
