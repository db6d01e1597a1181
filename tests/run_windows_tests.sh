#!/bin/bash
# `make test-windows`: the Windows build's unit tests under Wine, its zip
# package and the zip's nightly batch file under Wine's cmd, and the
# end-to-end tests of the Linux-built driver run against the Windows
# program through Wine.
# Usage: tests/run_windows_tests.sh WINDOWS_BUILD_DIR LINUX_BUILD_DIR JOBS
set -euo pipefail

windows=$(cd "$1" && pwd)
linux=$(cd "$2" && pwd)
jobs=$3
source_dir=$(cd "$(dirname "$0")/.." && pwd)

# A Wine prefix of the build's own, quiet, without the .NET and browser
# add-ons that a new prefix would offer to install.
export WINEPREFIX="$windows/wine-prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

# One Wine session for every test. Its helper processes are started here,
# with nothing of a test's attached: a helper started by a test's first
# program would hold that program's output pipe open until the session
# ended, and the driver would wait for it.
mkdir -p "$WINEPREFIX"
wineserver -p
trap 'wineserver -k || true' EXIT
echo "== Wine session in $WINEPREFIX"
wine cmd /c exit </dev/null >/dev/null 2>&1

echo "== unit tests: qxlst_unit_tests.exe under Wine"
(cd "$windows/tests" && wine ./qxlst_unit_tests.exe </dev/null)

echo "== the zip package"
"$source_dir/tests/check_windows_package.sh" "$windows" "$linux/qxlst"

echo "== the zip's nightly batch file under Wine's cmd"
"$source_dir/tests/windows/check_nightly.sh" "$windows" "$linux/qxlst"

echo "== end-to-end tests against qxlst.exe under Wine"
cd "$linux"
QXLST_WINDOWS_BINARY="$windows/qxlst.exe" \
QXLST_WINDOWS_SHORT_PATIENCE_BINARY="$windows/tests/qxlst_short_patience.exe" \
QXLST_WINDOWS_TEST_CLOCK_BINARY="$windows/tests/qxlst_test_clock.exe" \
QXLST_WINDOWS_LOCK_HOLDER="$windows/tests/qxlst_lock_holder.exe" \
QXLST_WINDOWS_FILE_HOLDER="$windows/tests/qxlst_file_holder.exe" \
  ctest -L e2e -j "$jobs" --output-on-failure
