#!/usr/bin/env bash
# ectally inside a host project (add_subdirectory): only the library and the executable are
# built, never the tests, the demo, the benchmarks or the fuzzers unless the host asks, and
# the host links ectally::ectally.
#   subproject_test.sh SOURCE
set -euo pipefail
source_dir=$(cd "$1" && pwd)
work=$(mktemp -d /tmp/ectally-subproject-XXXXXX)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

targets() { cmake --build "$1" --target help | sed -n 's/^\.\.\. \([^ ]*\).*/\1/p' | sort; }

cmake -S "$source_dir/tests/subproject" -B "$work/host" -G "Unix Makefiles" \
  -DECTALLY_SOURCE_DIR="$source_dir" > "$work/configure.log" || { cat "$work/configure.log"; fail configure; }
built=$(targets "$work/host/ectally")
grep -qx ectally <<< "$built" || fail "no library target"
if grep -qx demo_election <<< "$built"; then fail "a subproject builds the demo"; fi
for unwanted in tests bench fuzz; do
  [ ! -e "$work/host/ectally/$unwanted" ] || fail "a subproject configures $unwanted/"
done
[ -z "$(find "$work/host" -name CTestTestfile.cmake)" ] || fail "tests were registered with ctest"
grep -q '^CMAKE_BUILD_TYPE:STRING=$' "$work/host/CMakeCache.txt" || fail "ectally set the host's build type"

# The host chose no build type, yet ectally's own code is optimised; the host's is not.
optimised() { grep -q -- '-O[23s]' "$work/host/$1/flags.make"; }
optimised ectally/CMakeFiles/ectally_objects.dir || fail "ectally is built without optimisation"
if optimised CMakeFiles/host.dir; then fail "ectally changed the host's own flags"; fi

cmake --build "$work/host" --target host -j 2 > "$work/build.log" || { cat "$work/build.log"; fail build; }
"$work/host/host" || fail "the host's election"

# Asked for, the tests are there.
cmake -S "$source_dir/tests/subproject" -B "$work/asking" -G "Unix Makefiles" \
  -DECTALLY_SOURCE_DIR="$source_dir" -DECTALLY_TESTS=ON > "$work/configure.log"
grep -qx ectally_tests <<< "$(targets "$work/asking/ectally/tests")" ||
  fail "ECTALLY_TESTS=ON builds no tests"
echo "ok: subproject"
