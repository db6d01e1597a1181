#!/bin/bash
# Checks the zip that `make package-windows` built in WINDOWS_BUILD_DIR:
# exactly the program, README, doc pages, README-WINDOWS.txt, license,
# schema and example board with its nightly batch file and task
# definition; every text with CR LF line ends (README-WINDOWS.txt and the
# batch file plain ASCII, the notes within 80 columns, naming everything
# in the zip, and their C:\QXLST\ paths in it); the task definition UTF-16
# with a byte order mark, valid against tests/windows/task-scheduler.xsd
# and with its nightly settings, which README-WINDOWS.txt's schtasks line
# registers under Wine; a program that needs no DLL beyond Windows' own;
# and, run under Wine on the example board, the same listings and log,
# byte for byte, as the Linux program LINUX_QXLST gives, as do
# README-WINDOWS.txt's commands for trying it.
# Usage: tests/check_windows_package.sh WINDOWS_BUILD_DIR LINUX_QXLST
# Needs xmllint (Debian's libxml2-utils).
set -euo pipefail

build=$1
linux_qxlst=$2
source_dir=$(cd "$(dirname "$0")/.." && pwd)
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
./$name/example/qxlst-nightly.bat ./$name/example/qxlst-task.xml \
./$name/qxlst-listing.schema.json \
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
# The README, the license and the doc pages are LF-only in git, which
# Notepad before Windows 10 shows as one line: in the zip they are the same
# text with CR LF.
for page in README.md LICENSE.txt $(cd "$work/$name" && ls doc/*.md); do
  source_page=$source_dir/$page
  [ "$page" != LICENSE.txt ] || source_page=$source_dir/LICENSE
  crlf_lines "$work/$name/$page"
  [ ! -f "$work/$name/$page" ] ||
    sed 's/$/\r/' "$source_page" | cmp -s - "$work/$name/$page" ||
    fail "$page in the zip is not $(basename "$source_page") with CR LF"
done
# Within 80 columns, for a console window and Notepad as they open.
wide=$(tr -d '\r' <"$notes" | awk 'length($0) > 80 { print NR ": " length($0) }' |
  tr '\n' ' ')
[ -z "$wide" ] ||
  fail "README-WINDOWS.txt has lines over 80 columns (line: columns): $wide"
# Its list of files names all that the zip holds.
for entry in $(cd "$work/$name" && ls); do
  shown=$entry
  [ ! -d "$work/$name/$entry" ] || shown="$entry\\"
  grep -qF "C:\\QXLST\\$shown " "$notes" ||
    fail "README-WINDOWS.txt's list of files lacks C:\\QXLST\\$shown"
done
for entry in $(cd "$work/$name/example" && ls); do
  grep -qwF "$entry" "$notes" ||
    fail "README-WINDOWS.txt does not name the example's $entry"
done

# The task definition: UTF-16 (little-endian) with a byte order mark, as
# schtasks writes one; valid against the Task Scheduler's schema (the part
# that the file uses); daily at 02:30, made up when missed, on battery
# too, stopped after an hour, starting the example's batch file in its
# folder.
task="$work/$name/example/qxlst-task.xml"
task_value() {
  xmllint --xpath "string(//*[local-name()='$1'])" "$2" 2>/dev/null || true
}
if [ -f "$task" ]; then
  [ "$(head -c 2 "$task" | od -An -tx1 | tr -d ' ')" = fffe ] ||
    fail "qxlst-task.xml does not start with UTF-16's byte order mark"
  iconv -f UTF-16 -t UTF-8 "$task" >"$work/task-utf8.xml" ||
    fail "qxlst-task.xml is not UTF-16"
  crlf_lines "$work/task-utf8.xml"
  xmllint --noout --schema "$source_dir/tests/windows/task-scheduler.xsd" \
    "$task" 2>"$work/xmllint.err" ||
    fail "qxlst-task.xml is not valid against task-scheduler.xsd: $(cat "$work/xmllint.err")"
  for setting in StartWhenAvailable=true DisallowStartIfOnBatteries=false \
      StopIfGoingOnBatteries=false ExecutionTimeLimit=PT1H DaysInterval=1 \
      'Command=C:\QXLST\example\qxlst-nightly.bat' \
      'WorkingDirectory=C:\QXLST\example'; do
    value=$(task_value "${setting%%=*}" "$task")
    [ "$value" = "${setting#*=}" ] ||
      fail "qxlst-task.xml: ${setting%%=*} is '$value', expected '${setting#*=}'"
  done
  [[ "$(task_value StartBoundary "$task")" == *T02:30:00 ]] ||
    fail "qxlst-task.xml does not start at 02:30: '$(task_value StartBoundary "$task")'"
fi
# README-WINDOWS.txt's schtasks /create lines, a line ending in " ^" joined
# to the next as cmd does: the task definition's first, the plain line's
# second.
creates=$(tr -d '\r' <"$notes" | sed -e ':a' -e '/ \^$/{N;s/ \^\n */ /;ba' -e '}' |
  sed -n 's/^  \(schtasks \/create .*\)$/\1/p')
task_create=$(sed -n 1p <<<"$creates")
[[ "$task_create" == *' /xml "C:\QXLST\example\qxlst-task.xml"'* ]] ||
  fail "README-WINDOWS.txt's first schtasks /create is not the task definition's: '$task_create'"
[[ "$(sed -n 2p <<<"$creates")" == *' /sc daily /st 02:30'* ]] ||
  fail "README-WINDOWS.txt's second schtasks /create is not the plain daily line: '$(sed -n 2p <<<"$creates")'"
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

  # README-WINDOWS.txt's command registers the task definition under
  # Wine. Wine 8 keeps the settings (and writes them to the task's file in
  # System32\Tasks) but drops the triggers and the action, which only the
  # schema and the values above check.
  echo "== README-WINDOWS.txt's schtasks /create /xml under Wine"
  task_name=$(sed -n 's/.* \/tn "\([^"]*\)".*/\1/p' <<<"$task_create")
  stored="${WINEPREFIX:-$HOME/.wine}/drive_c/windows/system32/tasks/$task_name"
  wine schtasks /delete /tn "$task_name" /f </dev/null >/dev/null 2>&1 || true
  printf '@echo off\r\n%s\r\n' "$task_create" >"$work/register.cmd"
  register_status=0
  (cd "$work" && wine cmd /c register.cmd </dev/null >register.out 2>&1) ||
    register_status=$?
  if [ "$register_status" != 0 ] || [ ! -f "$stored" ]; then
    fail "schtasks /create /xml: status $register_status, no task stored: $(cat "$work/register.out")"
  else
    for setting in StartWhenAvailable=true DisallowStartIfOnBatteries=false \
        StopIfGoingOnBatteries=false ExecutionTimeLimit=PT1H; do
      value=$(task_value "${setting%%=*}" "$stored")
      [ "$value" = "${setting#*=}" ] ||
        fail "the registered task: ${setting%%=*} is '$value', expected '${setting#*=}'"
    done
  fi
  wine schtasks /delete /tn "$task_name" /f </dev/null >/dev/null 2>&1 || true
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "package checks passed: $listings and the log are identical"
