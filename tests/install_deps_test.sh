#!/bin/bash
# shellcheck disable=SC2016  # the $ words of the fakes and of dpkg-query
# tools/install-deps, two ways (the first argument):
#   commands  what it runs, or would run, or asks for, under fake dpkg-query,
#             id, sudo and apt-get, as root, through sudo and with neither
#   lists     its table is the one place a package is named: what the tests'
#             skip messages and probes name is in it, and .ci/run names none
# Usage: tests/install_deps_test.sh SOURCE_DIR commands|lists
set -euo pipefail

source_dir=$1
script="$source_dir/tools/install-deps"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# ---- commands -----------------------------------------------------------

# A fake bin directory. dpkg-query lists the packages of $FAKE_PACKAGES
# ("name" installed, "name!" only its configuration left, "name=a,b" also
# providing a and b) in the format it is given; every call of a fake is
# logged in $FAKE_LOG.
MakeFakes() {  # dir, with-sudo
  mkdir -p "$1"
  cat >"$1/dpkg-query" <<'FAKE'
#!/bin/bash
# shellcheck disable=SC2016  # the $ words of the fakes and of dpkg-query
echo "dpkg-query $*" >>"$FAKE_LOG"
format=${2#-f=}
for entry in $FAKE_PACKAGES; do
  name=${entry%%[=!]*} status="install ok installed" provides=
  [[ "$entry" == *! ]] && status="deinstall ok config-files"
  [[ "$entry" == *=* ]] && provides=${entry#*=} && provides=${provides//,/, }
  line=${format//'${Package}'/$name}
  line=${line//'${Status}'/$status}
  printf '%b' "${line//'${Provides}'/$provides}"
done
FAKE
  printf '#!/bin/bash\necho "$FAKE_UID"\n' >"$1/id"
  printf '#!/bin/bash\necho "DEBIAN_FRONTEND=${DEBIAN_FRONTEND-} apt-get $*" >>"$FAKE_LOG"\n' \
    >"$1/apt-get"
  if [ "$2" = with-sudo ]; then
    printf '#!/bin/bash\necho "sudo $*" >>"$FAKE_LOG"\n' >"$1/sudo"
  fi
  chmod +x "$1"/*
}

# One row: the script run with ARGS as uid UID, with or without sudo,
# among PACKAGES; its status, stdout, stderr and the
# fakes' log compared with the expected (\n between lines).
Row() {  # name uid sudo packages args status stdout stderr log
  local name=$1 dir
  dir=$(mktemp -d)
  MakeFakes "$dir/bin" "$3"
  local status=0
  # shellcheck disable=SC2086  # ARGS are words
  FAKE_LOG="$dir/log" FAKE_UID=$2 FAKE_PACKAGES=$4 PATH="$dir/bin" \
    "$script" $5 >"$dir/stdout" 2>"$dir/stderr" || status=$?
  touch "$dir/log"
  [ "$status" = "$6" ] || fail "$name: status $status, expected $6"
  Compare "$name: stdout" "$7" "$dir/stdout"
  [ "$8" = "-" ] || Compare "$name: stderr" "$8" "$dir/stderr"
  Compare "$name: commands run" "$9" "$dir/log"
  rm -rf "$dir"
}

Compare() {  # what, expected (with \n), file
  local expected
  expected=$(printf '%b' "$2")
  [ "$expected" = "$(cat "$3")" ] ||
    fail "$1:$(diff <(echo "$expected") "$3" | sed 's/^/\n  /' | tr -d '\n')"
}

CommandRows() {
  local build="cmake g++ make libattr1-dev"
  local query='dpkg-query -W -f=${Status}\\t${Package}\\t${Provides}\\n'
  local install="apt-get install -y --no-install-recommends"
  local env="DEBIAN_FRONTEND=noninteractive"
  local test
  test=$("$script" --list test | while read -r package _; do
    printf '%s ' "${package%%|*}"; done)
  local fewer=${test/default-jre-headless /} && fewer=${fewer/npm /}

  Row "root, everything installed" 0 no "$build" "build" 0 \
    "install-deps: nothing missing for build" "" "$query"
  Row "root, make missing, dry run" 0 no "cmake g++ libattr1-dev" \
    "--dry-run build" 0 \
    "apt-get update\n$install make" \
    "install-deps: missing for build: make" "$query"
  Row "root, two missing" 0 no "cmake libattr1-dev make!" "build" 0 \
    "apt-get update\n$install g++ make" "-" \
    "$query\n$env apt-get update\n$env $install g++ make"
  Row "sudo, dry run" 1000 with-sudo "cmake g++ make" "--dry-run build" 0 \
    "sudo apt-get update\nsudo $env $install libattr1-dev" "-" "$query"
  Row "sudo" 1000 with-sudo "cmake g++ make" "build" 0 \
    "sudo apt-get update\nsudo $env $install libattr1-dev" "-" \
    "$query\nsudo apt-get update\nsudo $env $install libattr1-dev"
  for dry in "--dry-run " ""; do
    Row "neither root nor sudo, ${dry:-installing}" 1000 no "cmake g++" \
      "${dry}build" 1 "" \
      "install-deps: missing for build: make libattr1-dev\ninstall-deps: not root and no sudo; as root, run:\napt-get update && $env $install make libattr1-dev" \
      "$query"
  done
  Row "npm and a Java given by other packages" 0 no \
    "$fewer nodejs=npm,nodejs-dev openjdk-17-jre-headless=java-runtime-headless (= 17)" \
    "--dry-run test" 0 "install-deps: nothing missing for test" "" "$query"
  Row "npm and Java missing" 0 no "$fewer openjdk-17-jre=java-runtime" \
    "--dry-run test" 0 "apt-get update\n$install default-jre-headless npm" \
    "-" "$query"
  Row "an unknown target" 0 no "$build" "build tests" 2 "" "-" ""
  Row "no target" 0 no "$build" "--dry-run" 2 "" "-" ""

  # Another distribution: the Debian names, on stderr, and nothing run.
  local dir names status=0
  dir=$(mktemp -d)
  MakeFakes "$dir/bin" no
  rm "$dir/bin/dpkg-query"
  FAKE_LOG="$dir/log" FAKE_UID=1000 PATH="$dir/bin" "$script" build test \
    >"$dir/stdout" 2>"$dir/stderr" || status=$?
  names=$(sed -n 's/^  \([^ ]*\) (.*)$/\1/p' "$dir/stderr" | tr '\n' ' ')
  [ "$status" = 0 ] || fail "without dpkg-query: status $status"
  [ "$names" = "$build $test" ] ||
    fail "without dpkg-query: named '$names', expected '$build $test'"
  if [ -s "$dir/stdout" ] || [ -e "$dir/log" ]; then
    fail "without dpkg-query: printed or ran something"
  fi
  rm -rf "$dir"
}

# ---- lists --------------------------------------------------------------

# The test sources with C++'s adjacent string literals (across lines and
# macro continuations) joined, so that a message reads whole.
JoinedSources() {
  perl -0777 -pe 's/"\s*\\?\n\s*"//g' "$@"
}

ListChecks() {
  local -A package_of=() listed=() build_listed=()
  local package uses use choice
  while read -r package uses; do
    for choice in ${package//|/ }; do listed[$choice]=1; done
    for use in $uses; do package_of[$use]=${package%%|*}; done
  done < <("$script" --list build test ifgate)
  while read -r package _; do build_listed[$package]=1; done \
    < <("$script" --list build)
  local sources=("$source_dir"/tests/*.cpp "$source_dir"/tests/*.h
    "$source_dir"/tests/*.sh "$source_dir"/tests/*/*.py)

  # Every package a message names after "Debian:" or "Debian package(s)".
  local named=0 where
  while IFS=: read -r where package; do
    named=$((named + 1))
    if [ "$where" = cmake ]; then
      [ -n "${build_listed[$package]-}" ] ||
        fail "CMakeLists.txt names $package, not in the build list"
    else
      [ -n "${listed[$package]-}" ] ||
        fail "a test names $package, not in the build or test list"
    fi
  done < <(
    { JoinedSources "${sources[@]}" | sed 's/^/test:/'
      sed 's/^/cmake:/' "$source_dir/CMakeLists.txt"; } |
      grep -oE '^[a-z]+:|\(Debian(:| packages?) [^);]*[);]' |
      awk '/^[a-z]+:$/ { where = $0; next }
           { sub(/^\(Debian(:| packages?) /, ""); sub(/[);]$/, "")
             gsub(/,? and |, /, " ")
             for (i = 1; i <= NF; i++) print where $i }')
  [ "$named" -ge 4 ] || fail "found only $named packages named after \"Debian\""

  # Every program or module a test (or make web-tools) looks for is given
  # by a listed package; mandoc is the other renderer the man page test
  # takes, where groff-base's groff is the one installed.
  local probes=0
  while read -r use; do
    probes=$((probes + 1))
    [ "$use" = mandoc ] || [ -n "${package_of[$use]-}" ] ||
      fail "the tests look for $use, which no listed package gives"
  done < <(cat "${sources[@]}" "$source_dir/Makefile" |
    grep -oE 'command -v [A-Za-z0-9._+-]+|(Installed|need_program|need_module|shutil\.which)\("[^"]+"\)' |
    sed -E 's/^command -v //; s/^[a-z_.A-Z]+\("//; s/"\)$//' | sort -u)
  [ "$probes" -ge 10 ] || fail "found only $probes programs the tests look for"

  # A skip message that says a program is missing names its package.
  local messages=0 message word
  while read -r message; do
    messages=$((messages + 1))
    for word in $(grep -oE '[A-Za-z0-9._+-]+' <<<"$message"); do
      package=${package_of[$word]-}
      [ -z "$package" ] || grep -qE "(^|[^A-Za-z0-9._+-])$package([^A-Za-z0-9._+-]|$)" <<<"$message" ||
        fail "the skip message \"$message\" names $word, not its package $package"
    done
  done < <(JoinedSources "${sources[@]}" |
    grep -oE '(GTEST_SKIP\(\) << |constexpr const char\* k[A-Za-z]+ =\s*)"[^"]*(not installed|missing)[^"]*"' |
    sed -E 's/^[^"]*"//; s/"$//')
  [ "$messages" -ge 5 ] || fail "found only $messages skip messages for missing programs"

  # .ci/run leaves every package to the targets, and each requirement it
  # sets is one that a test reads.
  local ci="$source_dir/.ci/run" line
  grep -qE 'apt-get|dpkg' "$ci" && fail ".ci/run installs packages itself"
  while read -r line; do
    for word in ${line#make }; do
      [ -z "${listed[$word]-}" ] || fail ".ci/run names the package $word: $line"
    done
  done < <(grep -vE '^\s*(#|$)' "$ci")
  local required=0
  for word in $(grep -oE 'QXLST_REQUIRE_[A-Z_]+' "$ci" | sort -u); do
    required=$((required + 1))
    grep -rqs "$word" "$source_dir/tests" ||
      fail ".ci/run sets $word, which no test reads"
  done
  [ "$required" -ge 4 ] || fail ".ci/run sets only $required requirements"
}

case "$2" in
  commands) CommandRows ;;
  lists) ListChecks ;;
  *) echo "usage: $0 SOURCE_DIR commands|lists" >&2; exit 2 ;;
esac
[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "ok"
