#!/bin/sh
# Runs the Python package's tests against the library of a build directory:
#   python/run_tests.sh BUILD_DIR [pytest arguments]
# The package is imported from this folder; ECTALLY_LIBRARY names the build's library.
set -eu
[ $# -ge 1 ] || { echo "usage: $0 BUILD_DIR [pytest arguments]" >&2; exit 2; }
build=$(cd "$1" && pwd)
shift
here=$(cd "$(dirname "$0")" && pwd)

ECTALLY_LIBRARY=$build/libectally.so.0
export ECTALLY_LIBRARY
[ -f "$ECTALLY_LIBRARY" ] || { echo "$ECTALLY_LIBRARY: no library built" >&2; exit 1; }
# The shim that makes the entropy source fail, when the build made it.
shim=$build/tests/libfail_entropy.so
if [ -z "${ECTALLY_FAIL_ENTROPY:-}" ] && [ -f "$shim" ]; then
  ECTALLY_FAIL_ENTROPY=$shim
  export ECTALLY_FAIL_ENTROPY
fi
# Debian's interpreter, which has pytest; nothing written into the source tree.
export PYTHONDONTWRITEBYTECODE=1
cd "$here"
exec /usr/bin/python3 -m pytest -p no:cacheprovider -q "$@" tests
