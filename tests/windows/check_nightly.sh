#!/bin/bash
# The zip's qxlst-nightly.bat under Wine's cmd, started the way a scheduled
# task without "Start in" starts it (in System32, on another drive, through
# `cmd /c`), from a board folder whose path holds a blank: a good night
# (in a folder whose name holds "&" too), a night without the upload list
# (status 3), whose log README-WINDOWS.txt's commands must show as written
# in a console at code page 437, and a night whose qxlst.exe is a
# stand-in ending with a crash's status. Two batch files that hide a
# crash, one from the log and one from the task's result, must fail the
# crash night's checks, and a plain "type qxlst.log" the console's, so
# that those checks are known to bite.
# Usage: tests/windows/check_nightly.sh WINDOWS_BUILD_DIR LINUX_QXLST
# Needs WINEPREFIX set and its wineserver running (run_windows_tests.sh),
# and script (util-linux) for a console.
set -euo pipefail

build=$1
linux_qxlst=$2
here=$(cd "$(dirname "$0")" && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
name="qxlst-${version}-windows-x86_64"
zip="$build/$name.zip"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
# 0xC0000005, an access violation: cmd shows it as -1073741819.
crash_status=3221225477

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

[ -n "${WINEPREFIX:-}" ] || { echo "FAIL: WINEPREFIX is not set"; exit 1; }
[ -f "$zip" ] || { echo "FAIL: $zip was not built"; exit 1; }
cmake -E chdir "$work" cmake -E tar xf "$zip"
[ -f "$work/$name/example/qxlst-nightly.bat" ] ||
  { echo "FAIL: the zip has no example/qxlst-nightly.bat"; exit 1; }
system32="$WINEPREFIX/drive_c/windows/system32"
config="$work/$name/example/QXLST.CFG"
upload_list=$(sed -n 's/^INPUT=//p' "$config" | tr -d '\r' | tail -n 1)
[ -n "$upload_list" ] || { echo "FAIL: no INPUT= line in QXLST.CFG"; exit 1; }

# A copy of the unzipped folder for one night, named FOLDER (else "qxlst
# folder"); prints its board folder.
new_board() {
  local folder=${2:-qxlst folder}
  mkdir -p "$work/$1"
  cp -r "$work/$name" "$work/$1/$folder"
  echo "$work/$1/$folder/example"
}

# The Linux program's run on a copy of BOARD (before the night), the
# reference for what the night should write: leaves linux_status and the
# run's files in $work/linux-$2.
linux_reference() {
  cp -r "$1" "$work/linux-$2"
  linux_status=0
  (cd "$work/linux-$2" && "$linux_qxlst" QXLST.CFG \
    </dev/null >../linux-$2.log 2>../linux-$2.err) || linux_status=$?
}

# Runs BOARD/BATCH as the Task Scheduler would, through cmd /c with the
# path in quotes within quotes, as CreateProcess starts a batch file (cmd
# strips the outer pair). Wine's cmd splits even that at an "&" in the
# path, so the path comes in by delayed expansion, after the split; the
# batch file's own %CD% is expanded before it, as on Windows. Leaves
# status, the batch file's exit status as a second cmd reads it (all 32
# bits), and wine_status, what reaches Linux (Wine keeps only the low 8
# bits).
night() {
  local board=$1 batch=$2 wrapper="$work/task.cmd"
  rm -f "$system32/qxlst.log"
  printf '@echo off\r\ncd /d C:\\windows\\system32\r\nset "NIGHTLY=%s"\r\ncmd /v:on /c ""!NIGHTLY!""\r\nset S=%%errorlevel%%\r\necho nightly status %%S%%\r\nexit /b %%S%%\r\n' \
    "$(winepath -w "$board/$batch")" >"$wrapper"
  wine_status=0
  wine cmd /c "$(winepath -w "$wrapper")" </dev/null \
    >"$work/task.out" 2>"$work/task.err" || wine_status=$?
  status=$(sed -n 's/^nightly status \(-\{0,1\}[0-9]*\)\r$/\1/p' "$work/task.out")
  if [ -z "$status" ]; then
    fail "$batch: no status from the task's cmd: $(cat "$work/task.out" "$work/task.err")"
    status=unknown
  fi
  [ ! -e "$system32/qxlst.log" ] ||
    fail "$batch wrote qxlst.log in System32: it ran where the task started"
}

# Whether the batch file's status, as cmd shows it (signed, or unsigned),
# is the 32-bit status EXPECTED.
same_status() {
  [[ "$1" =~ ^-?[0-9]+$ ]] &&
    [ $(( ($1 % 4294967296 + 4294967296) % 4294967296 )) = "$2" ]
}

board_path() { winepath -w "$1" | sed 's/\\$//'; }

echo "== a good night in R&D BBS: status 0, the listings written, the log added to"
# cmd ends a command at an "&" outside quotes, even one that a variable
# such as %CD% brings in.
board=$(new_board good "R&D BBS")
linux_reference "$board" good
[ "$linux_status" = 0 ] || fail "the Linux reference run ended with $linux_status"
printf 'an earlier night\r\n' >"$board/qxlst.log"
night "$board" qxlst-nightly.bat
[ "$status" = 0 ] && [ "$wine_status" = 0 ] ||
  fail "good night: status $status (Wine gave $wine_status), expected 0"
listings=$(cd "$work/linux-good" && ls NEW*.TXT 2>/dev/null | tr '\n' ' ')
[ -n "$listings" ] || fail "the Linux reference run wrote no listing"
[ "$(cd "$board" && ls | grep -vx qxlst.log | tr '\n' ' ')" = \
  "$(ls "$work/linux-good" | tr '\n' ' ')" ] ||
  fail "good night: other files than the Linux run's: $(ls "$board" | tr '\n' ' ')"
for listing in $listings; do
  cmp "$work/linux-good/$listing" "$board/$listing" ||
    fail "good night: $listing differs from the Linux run's"
done
log="$board/qxlst.log"
[ "$(head -n 1 "$log")" = $'an earlier night\r' ] ||
  fail "good night: the earlier night's line is gone from qxlst.log"
start_line=$(sed -n 2p "$log")
[[ "$start_line" == "==== "*": qxlst starts in \"$(board_path "$board")\""$'\r' ]] ||
  fail "good night: qxlst.log's second line is '$start_line'"
! grep -qi 'recogni[sz]e' "$work/task.out" "$work/task.err" ||
  fail "good night: cmd ran part of the folder's name: $(cat "$work/task.out" "$work/task.err")"
[[ "$(tail -n 1 "$log")" == "==== "*": qxlst ended normally, exit status 0"$'\r' ]] ||
  fail "good night: qxlst.log ends with '$(tail -n 1 "$log")'"
sed '1,2d;$d' "$log" | cmp - "$work/linux-good.log" ||
  fail "good night: qxlst.log does not hold the run's output as Linux gives it"

echo "== a night without the upload list: status 3, and the log says so"
board=$(new_board no-list)
rm "$board/$upload_list"
linux_reference "$board" no-list
[ "$linux_status" = 3 ] || fail "the Linux reference run ended with $linux_status, not 3"
message=$(tail -n 1 "$work/linux-no-list.log")
night "$board" qxlst-nightly.bat
[ "$status" = 3 ] && [ "$wine_status" = 3 ] ||
  fail "no upload list: status $status (Wine gave $wine_status), expected 3"
log="$board/qxlst.log"
[[ "$(tail -n 1 "$log")" == "==== "*": qxlst FAILED, exit status 3"$'\r' ]] ||
  fail "no upload list: qxlst.log ends with '$(tail -n 1 "$log")'"
[ -n "$message" ] && grep -qxF -- "$message" "$log" ||
  fail "no upload list: qxlst.log lacks qxlst's message '$message'"

# The exit screen's frame in qxlst.log is UTF-8; a command prompt's code
# page is an OEM one (437 here). README-WINDOWS.txt's commands for reading
# the log, run in a console at 437 in the board's folder, must show each of
# the log's lines as written and leave the console at 437 again.
echo "== README-WINDOWS.txt's commands for reading this night's qxlst.log"
x86_64-w64-mingw32-g++-posix -O2 -static -municode \
  -o "$work/console_screen.exe" "$here/console_screen.cpp"
tr -d '\r' <"$log" | sed 's/ *$//' | grep -v '^$' >"$work/log-lines"
# Wine's cmd hands "type"'s output to the console in pieces of about 1 KB
# and garbles a UTF-8 character that two pieces share: a longer log could
# fail for that alone.
[ "$(wc -c <"$log")" -lt 1000 ] ||
  fail "no upload list: qxlst.log has $(wc -c <"$log") bytes, too many for the console check"
# Leaves in shown "screen" and/or "code page" for what went wrong.
read_log() {
  printf '@echo off\r\ncd /d "%s"\r\n' "$(board_path "$board")" >"$work/read.cmd"
  printf '%s\r\n' "$@" >>"$work/read.cmd"
  rm -f "$work/screen.txt"
  script -qec "wine $(printf %q "$work/console_screen.exe") \
    $(printf %q "$(winepath -w "$work/read.cmd")") \
    >$(printf %q "$work/screen.txt") 2>&1" /dev/null </dev/null >/dev/null || true
  [ -f "$work/screen.txt" ] || echo "no console: script did not run" >"$work/screen.txt"
  shown=
  tr -d '\r' <"$work/screen.txt" | sed -n 's/^screen: //p' >"$work/screen-lines"
  local line
  while IFS= read -r line; do
    grep -qxF -- "$line" "$work/screen-lines" || { shown=" screen"; break; }
  done <"$work/log-lines"
  tr -d '\r' <"$work/screen.txt" | grep -qx 'code page: 437' ||
    shown="$shown code page"
}
readme_read=$(tr -d '\r' <"$work/$name/README-WINDOWS.txt" |
  sed -n "/^In the board's folder, in a command prompt:\$/,/^[^ ]/p" |
  sed -n 's/^  \(..*\)$/\1/p')
if [ -z "$readme_read" ]; then
  fail "README-WINDOWS.txt gives no commands for reading qxlst.log"
else
  mapfile -t commands <<<"$readme_read"
  read_log "${commands[@]}"
  [ -z "$shown" ] ||
    fail "reading qxlst.log by README-WINDOWS.txt ($(tr '\n' ';' <<<"$readme_read")) fails the$shown check: $(cat "$work/screen.txt")"
fi
read_log "type qxlst.log"
[ "$shown" = " screen" ] ||
  fail "a plain \"type qxlst.log\" should fail the screen check alone, failed:${shown:- none}"

# The crash night of the zip's batch file, or of the batch file SOURCE
# (given CR LF line ends): leaves in bitten the checks that it fails,
# "status" and/or "log".
crash_night() {
  local batch=qxlst-nightly.bat board
  [ $# = 0 ] || batch=$(basename "$1")
  board=$(new_board "crash-${batch%.bat}")
  # The toolchain file's compiler.
  x86_64-w64-mingw32-g++-posix -O2 -static -DCRASH_STATUS=$crash_status \
    -o "$board/../qxlst.exe" "$here/crash_stand_in.cpp"
  [ $# = 0 ] || sed 's/\r*$/\r/' "$1" >"$board/$batch"
  night "$board" "$batch"
  bitten=
  same_status "$status" $crash_status && [ "$wine_status" != 0 ] ||
    bitten="$bitten status"
  local last
  last=$(grep -a '^==== ' "$board/qxlst.log" | tail -n 1 | tr -d '\r')
  [[ "$last" == *": qxlst FAILED, exit status "* ]] &&
    same_status "${last##* }" $crash_status || bitten="$bitten log"
  echo "   $batch: status $status (Wine gave $wine_status), log: '$last'"
}

echo "== a crash stand-in ($crash_status): a failure, logged and returned"
crash_night
[ -z "$bitten" ] || fail "crash night: the zip's batch file fails the$bitten check(s)"

echo "== batch files that hide a crash are caught"
crash_night "$here/hides-crash-from-log.bat"
[[ " $bitten " == *" log "* ]] ||
  fail "the log check passed hides-crash-from-log.bat (failed:${bitten:- none})"
crash_night "$here/hides-crash-from-task.bat"
[ "$bitten" = " status" ] ||
  fail "hides-crash-from-task.bat should fail the status check alone, failed:${bitten:- none}"

if [ "$failures" -gt 0 ]; then
  echo "$failures nightly check(s) failed"
  exit 1
fi
echo "nightly batch file checks passed"
