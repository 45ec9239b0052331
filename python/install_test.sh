#!/bin/sh
# Installs the package as a user would, offline with pip and no build isolation, and runs an
# election with each install from a neutral folder:
# - with the build's library copied inside (ECTALLY_BUNDLE_LIBRARY): into a --target folder,
#   into a fresh virtual environment (from the source tree, with Debian's setuptools), and as
#   a wheel tagged py3-none-PLATFORM into a fresh environment that has no system packages at
#   all; each finds its library with no environment variable, runs the booth's ballot box as
#   `python3 -m ectally.ballot_box`, and pip show gives the metadata;
# - with ECTALLY_SYSTEM_LIBRARY=1, without a copy: the system's libectally.so.0 is used (here
#   the build folder stands in for the system's library path);
# - with no library at all, the build must fail and say why;
# - the source distribution carries the README, the license and the tests.
#   python/install_test.sh BUILD_DIR
set -eu
[ $# -eq 1 ] || { echo "usage: $0 BUILD_DIR" >&2; exit 2; }
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
library=$build/libectally.so.0
[ -f "$library" ] || { echo "$library: no library built" >&2; exit 1; }
python=/usr/bin/python3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# Building writes build/ and an .egg-info folder beside setup.py: it is done on a copy, where
# ../build (the default library) does not exist.
mkdir "$work/source"
cp -RL "$here/ectally" "$here/tests" "$here/pyproject.toml" "$here/setup.py" "$here/README.md" \
  "$here/MANIFEST.in" "$here/LICENSE" "$work/source/"
find "$work/source" \( -name __pycache__ -o -name 'libectally.so*' \) -exec rm -rf {} +
export PIP_DISABLE_PIP_VERSION_CHECK=1 PIP_NO_INDEX=1 PYTHONDONTWRITEBYTECODE=1

pip() {  # pip PYTHON [VARIABLE=VALUE...] -- pip arguments
  interpreter=$1
  shift
  variables=
  while [ "$1" != -- ]; do variables="$variables $1"; shift; done
  shift
  # shellcheck disable=SC2086
  env -u ECTALLY_BUNDLE_LIBRARY -u ECTALLY_SYSTEM_LIBRARY $variables \
    "$interpreter" -m pip "$@"
}

election() {  # election PYTHON TARGET EXPECTED_LIBRARY [VARIABLE=VALUE...]
  interpreter=$1
  target=$2
  expected=$3
  shift 3
  (cd "$work" && env -u ECTALLY_LIBRARY "$@" PYTHONPATH="$target" EXPECTED="$expected" \
    "$interpreter" -c '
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
') || fail "election with $interpreter ${target:+in $target}"
  # The booth's ballot box is a module of the package, runnable as installed.
  (cd "$work" && env -u ECTALLY_LIBRARY "$@" PYTHONPATH="$target" \
    "$interpreter" -m ectally.ballot_box --help > /dev/null) ||
    fail "python3 -m ectally.ballot_box with $interpreter ${target:+in $target}"
}

# The metadata as pip show and importlib.metadata give it.
check_metadata() {  # check_metadata PYTHON [PYTHONPATH]
  shown=$(PYTHONPATH=${2:-} "$1" -m pip show ectally) || fail "pip show ectally"
  for line in "Name: ectally" "Version: 0.1.0" "License: MIT" \
    "Summary: Counting encrypted votes without decrypting a ballot: Python calls over libectally"; do
    printf '%s\n' "$shown" | grep -qx "$line" || fail "pip show lacks '$line': $shown"
  done
  (cd "$work" && PYTHONPATH=${2:-} "$1" -c '
from importlib.metadata import metadata
data = metadata("ectally")
assert "# ectally for Python" in (data.get_payload() or data["Description"]), "no description"
assert data["Description-Content-Type"] == "text/markdown"
assert "distributed" in data.get_all("Provides-Extra"), data.get_all("Provides-Extra")
urls = data.get_all("Project-URL")
assert any(url.startswith("Homepage, https://") for url in urls), urls
assert "License :: OSI Approved :: MIT License" in data.get_all("Classifier")
') || fail "metadata"
}

# No library: the build stops and says what to do, and nothing is installed.
if pip "$python" -- install --quiet --no-build-isolation --no-deps --root-user-action=ignore \
  --target "$work/none" "$work/source" > "$work/none.log" 2>&1; then
  fail "a package without its library was built"
fi
grep -q "no libectally to put in the package" "$work/none.log" || { cat "$work/none.log"; fail "message"; }
[ ! -e "$work/none/ectally" ] || fail "a package was installed without its library"

# --target, with the library copied in: the copy is the build's library, stripped.
pip "$python" ECTALLY_BUNDLE_LIBRARY="$library" -- install --quiet --no-build-isolation --no-deps \
  --root-user-action=ignore --target "$work/bundled" "$work/source"
copy=$work/bundled/ectally/libectally.so.0
readelf -d "$copy" | grep -q 'SONAME.*\[libectally.so.0\]' || fail "the copy's SONAME"
[ "$(nm -D --defined-only "$library" | awk '{ print $3 }' | sort)" = \
  "$(nm -D --defined-only "$copy" | awk '{ print $3 }' | sort)" ] || fail "the copy's symbols"
if readelf -S "$copy" | grep -q '\.debug_'; then fail "the copy is not stripped"; fi
election "$python" "$work/bundled" "$copy"
check_metadata "$python" "$work/bundled"

# A fresh virtual environment (Debian's setuptools and wheel build the package).
"$python" -m venv --system-site-packages "$work/venv"
pip "$work/venv/bin/python" ECTALLY_BUNDLE_LIBRARY="$library" -- install --quiet \
  --no-build-isolation --no-deps "$work/source"
venv_library=$("$work/venv/bin/python" -c 'import sysconfig; print(sysconfig.get_path("platlib"))')
election "$work/venv/bin/python" "" "$venv_library/ectally/libectally.so.0"
check_metadata "$work/venv/bin/python"

# The wheel: tagged for any Python 3 on this platform, and installed into an environment with
# no system packages, which needs nothing but the wheel.
platform=$("$python" -c 'import sysconfig; print(sysconfig.get_platform().replace("-", "_").replace(".", "_"))')
pip "$python" ECTALLY_BUNDLE_LIBRARY="$library" -- wheel --quiet --no-build-isolation --no-deps \
  --wheel-dir "$work/wheels" "$work/source"
wheel=$work/wheels/ectally-0.1.0-py3-none-$platform.whl
[ -f "$wheel" ] || fail "wheels made: $(ls "$work/wheels")"
"$python" -m zipfile -l "$wheel" | grep -q 'ectally-0.1.0.dist-info/LICENSE' || fail "no LICENSE in the wheel"
"$python" -m venv "$work/bare"
pip "$work/bare/bin/python" -- install --quiet --no-deps "$wheel"
bare_library=$("$work/bare/bin/python" -c 'import sysconfig; print(sysconfig.get_path("platlib"))')
election "$work/bare/bin/python" "" "$bare_library/ectally/libectally.so.0"
check_metadata "$work/bare/bin/python"

# Without a copy, on request: a pure wheel that uses the system's library.
pip "$python" ECTALLY_SYSTEM_LIBRARY=1 -- install --quiet --no-build-isolation --no-deps \
  --root-user-action=ignore --target "$work/system" "$work/source"
[ ! -e "$work/system/ectally/libectally.so.0" ] || fail "a library was copied in although none was asked for"
election "$python" "$work/system" libectally.so.0 LD_LIBRARY_PATH="$build"
pip "$python" ECTALLY_SYSTEM_LIBRARY=1 -- wheel --quiet --no-build-isolation --no-deps \
  --wheel-dir "$work/pure" "$work/source"
[ -f "$work/pure/ectally-0.1.0-py3-none-any.whl" ] || fail "pure wheels made: $(ls "$work/pure")"

# The source distribution, made from a clean copy.
rm -rf "$work/source/build" "$work/source"/*.egg-info
(cd "$work/source" && "$python" -c '
import sys
from setuptools import build_meta
print(build_meta.build_sdist(sys.argv[1]))' "$work/sdist" > "$work/sdist.log" 2>&1) ||
  { cat "$work/sdist.log"; fail "sdist"; }
listing=$(tar -tzf "$work"/sdist/ectally-0.1.0.tar.gz)
for file in README.md LICENSE tests/conftest.py tests/test_election.py tests/test_secrets.py \
  tests/fail_entropy.c ectally/py.typed ectally/ballot_box.py; do
  printf '%s\n' "$listing" | grep -qx "ectally-0.1.0/$file" || fail "the sdist lacks $file"
done
echo "ok: installs"
