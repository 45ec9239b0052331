#!/bin/sh
# Installs the package as a user would, offline with pip and no build isolation, into
# temporary targets, and runs an election with each from a neutral folder:
# - built with the build's library copied inside: found with no environment variable;
# - built without a copy: the system's libectally.so.0 is used (here the build folder stands
#   in for the system's library path).
#   python/install_test.sh BUILD_DIR
set -eu
[ $# -eq 1 ] || { echo "usage: $0 BUILD_DIR" >&2; exit 2; }
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
library=$build/libectally.so.0
[ -f "$library" ] || { echo "$library: no library built" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Building writes build/ and an .egg-info folder beside setup.py: it is done on a copy.
mkdir "$work/source"
cp -R "$here/ectally" "$here/pyproject.toml" "$here/setup.py" "$work/source/"
find "$work/source" \( -name __pycache__ -o -name 'libectally.so*' \) -exec rm -rf {} +

install() {  # install TARGET [VARIABLE=VALUE...]
  target=$1
  shift
  env "$@" PIP_DISABLE_PIP_VERSION_CHECK=1 PIP_NO_INDEX=1 \
    /usr/bin/python3 -m pip install --quiet --no-build-isolation --no-deps \
    --root-user-action=ignore --target "$target" "$work/source"
}

election() {  # election TARGET EXPECTED_LIBRARY [VARIABLE=VALUE...]
  target=$1
  expected=$2
  shift 2
  (cd "$work" && env -u ECTALLY_LIBRARY "$@" PYTHONPATH="$target" PYTHONDONTWRITEBYTECODE=1 \
    EXPECTED="$expected" /usr/bin/python3 -c '
import os
import ectally
assert ectally.library_path == os.environ["EXPECTED"], ectally.library_path
params = ectally.param(3)
shares = [ectally.keygen(params) for _ in range(2)]
key = ectally.combpk(params, shares)
aggregate = ectally.addec((ectally.enc(params, key, choice, 3) for choice in (2, 3, 2)), 3)
counts = ectally.tally(params, aggregate, [ectally.dec(s, aggregate) for s in shares], 3)
assert counts == [0, 2, 1], counts
print("installed package:", ectally.__file__, "library:", ectally.library_path)
')
}

install "$work/bundled" ECTALLY_BUNDLE_LIBRARY="$library"
cmp "$library" "$work/bundled/ectally/libectally.so.0"
election "$work/bundled" "$work/bundled/ectally/libectally.so.0"

install "$work/system"
if [ -e "$work/system/ectally/libectally.so.0" ]; then
  echo "a library was copied in although none was named or built" >&2
  exit 1
fi
election "$work/system" libectally.so.0 LD_LIBRARY_PATH="$build"
