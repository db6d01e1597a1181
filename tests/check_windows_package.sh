#!/bin/bash
# Checks the zip that `make package-windows` built in WINDOWS_BUILD_DIR:
# exactly the program, README, README-WINDOWS.txt, license, schema and
# example board with its nightly batch file; the example's configuration,
# README-WINDOWS.txt and the batch file with CR LF line ends (the last two
# plain ASCII, and the notes' C:\QXLST\ paths in the zip); a program that
# needs no DLL beyond Windows' own; and, run under Wine on the example
# board, the same listings and log, byte for byte, as the Linux program
# LINUX_QXLST gives, as do README-WINDOWS.txt's commands for trying it.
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
files=$(cd "$work" && find . -type f | LC_ALL=C sort | tr '\n' ' ')
expected="./$name/LICENSE.txt ./$name/README-WINDOWS.txt ./$name/README.md \
./$name/doc/README.md ./$name/doc/behaviour.md ./$name/doc/checking.md ./$name/doc/development.md ./$name/doc/echomail.md ./$name/doc/listing.png ./$name/doc/performance.md ./$name/doc/reliability.md ./$name/doc/usage.md ./$name/doc/web-files.md ./$name/doc/windows.md \
./$name/example/FOOTER.ANS ./$name/example/HEADER.ANS \
./$name/example/QXLST.CFG ./$name/example/UPLOADS.LST \
./$name/example/qxlst-nightly.bat ./$name/qxlst-listing.schema.json \
./$name/qxlst.exe "
[ "$files" = "$expected" ] || fail "files: expected '$expected', got '$files'"

# Every line, the last one too, ends with CR LF.
crlf_lines() {
  local lines crlf
  [ -f "$1" ] || { fail "$(basename "$1") is missing"; return; }
  lines=$(grep -c '' "$1" || true)
  crlf=$(grep -c $'\r$' "$1" || true)
  [ "$lines" -gt 0 ] && [ "$lines" = "$crlf" ] &&
    [ "$(tail -c 1 "$1" | od -An -c | tr -d ' ')" = '\n' ] ||
    fail "$(basename "$1"): $crlf of $lines lines end with CR LF"
}
crlf_lines "$work/$name/example/QXLST.CFG"
notes="$work/$name/README-WINDOWS.txt"
for text in "$notes" "$work/$name/example/qxlst-nightly.bat"; do
  crlf_lines "$text"
  ! LC_ALL=C grep -q $'[^\t\r -~]' "$text" ||
    fail "$(basename "$text") holds other bytes than plain ASCII"
done
# The notes tell to rename the zip's folder to C:\QXLST: what they name
# under it must be in the zip.
grep -qF "$name" "$notes" || fail "README-WINDOWS.txt does not name $name"
named=$(grep -o 'C:\\QXLST\\[A-Za-z0-9._\\-]*' "$notes" | sort -u)
[ -n "$named" ] || fail "README-WINDOWS.txt names nothing under C:\\QXLST"
for path in $named; do
  relative=$(printf '%s' "$path" | sed 's/^C:\\QXLST\\//' | tr '\\' /)
  [ -e "$work/$name/$relative" ] ||
    fail "README-WINDOWS.txt names $path, which the zip does not hold"
done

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

# The notes' trial of the example board, word for word, in a C:\QXLST of
# the Wine prefix's drive C:, each command's output against the same
# command's on Linux. A C:\QXLST that is there already is left alone.
echo "== README-WINDOWS.txt's trial of the example board, in C:\\QXLST"
trial=$(tr -d '\r' <"$notes" | sed -n '/^In a command prompt:$/,/^[^ ]/p' |
  sed -n 's/^  \(..*\)$/\1/p')
trial_dir="${WINEPREFIX:-$HOME/.wine}/drive_c/QXLST"
if [ "$(printf '%s\n' "$trial" | grep -c 'qxlst')" -lt 2 ]; then
  fail "README-WINDOWS.txt's trial runs qxlst less than twice: '$trial'"
elif [ -e "$trial_dir" ]; then
  fail "$trial_dir is there already: the trial needs it"
else
  trap 'rm -rf "$work" "$trial_dir"' EXIT
  cp -r "$work/$name" "$trial_dir"
  cp -r "$work/$name" "$work/linux-trial"
  printf '@echo off\r\n' >"$work/trial.cmd"
  : >"$work/trial.sh"
  i=0
  while IFS= read -r command; do
    i=$((i + 1))
    printf '%s > "%s" 2>&1\r\necho %d %%errorlevel%%\r\n' "$command" \
      "$(winepath -w "$work/windows-trial-$i.out")" $i >>"$work/trial.cmd"
    linux_command=$(printf '%s' "$command" |
      sed 's|^cd /d C:\\QXLST\\|cd ../linux-trial/|; s|\.\.\\qxlst |"$1" |; s|\\|/|g')
    printf '%s > "%s" 2>&1; echo %d $?\n' "$linux_command" \
      "$work/linux-trial-$i.out" $i >>"$work/trial.sh"
  done <<<"$trial"
  # cmd ends with the last command's status, which the lines show.
  windows_trial=$(cd "$work" && wine cmd /c trial.cmd </dev/null | tr -d '\r' ||
    true)
  linux_trial=$(cd "$work/linux" && bash ../trial.sh "$linux_qxlst" </dev/null)
  expected_trial=$(seq "$i" | sed 's/$/ 0/')
  [ "$windows_trial" = "$expected_trial" ] ||
    fail "the trial under Wine: statuses '$(tr '\n' ' ' <<<"$windows_trial")'"
  [ "$linux_trial" = "$expected_trial" ] ||
    fail "the trial on Linux: statuses '$(tr '\n' ' ' <<<"$linux_trial")'"
  for n in $(seq "$i"); do
    cmp "$work/linux-trial-$n.out" "$work/windows-trial-$n.out" ||
      fail "the trial's command $n differs from Linux: $(sed -n "${n}p" <<<"$trial")"
  done
  for listing in $listings; do
    cmp "$work/linux/$listing" "$trial_dir/example/$listing" ||
      fail "the trial's $listing differs"
  done
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "package checks passed: $listings and the log are identical"
