#!/usr/bin/env bash
# The README's guide to an election of any t of n trustees, run as it stands: the commands
# between its markers, in a fresh folder, with this build's ectally first on the PATH.
#   threshold_guide_test.sh SOURCE BUILD
set -euo pipefail
source_dir=$1
build=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sed -n '/^<!-- threshold guide: begin -->$/,/^<!-- threshold guide: end -->$/p' \
  "$source_dir/README.md" | grep -v '^<!--\|^```' > "$work/guide.sh"
[ -s "$work/guide.sh" ] || { echo "FAIL: no threshold guide in README.md" >&2; exit 1; }
cd "$work"
PATH=$build:$PATH bash -euo pipefail guide.sh > out.txt 2> err.txt || {
  echo "FAIL: the guide stopped" >&2; cat out.txt err.txt >&2; exit 1; }
grep -qx '5 5 5 5 5' out.txt || { echo "FAIL: no tally 5 5 5 5 5" >&2; cat out.txt >&2; exit 1; }
grep -qx 'qualified: 1 2 3 4 5' out.txt || { echo "FAIL: not every trustee qualified" >&2; exit 1; }
grep -qx 'the record verifies: every check holds' out.txt || {
  echo "FAIL: the record does not verify" >&2; cat out.txt >&2; exit 1; }
grep -q "the record is complete" out.txt || { echo "FAIL: the record is not complete" >&2; exit 1; }
[ ! -e council/trustee-4.partial ] || { echo "FAIL: the absent trustee decrypted" >&2; exit 1; }
[ "$(stat -c %a keys/trustee-1.secret)" = 600 ] || { echo "FAIL: a secret file others may read" >&2; exit 1; }
if grep -q '^coefficients' keys/trustee-1.secret; then
  echo "FAIL: a trustee that decrypted still holds its polynomial" >&2; exit 1
fi
echo "ok: the threshold guide runs a whole election"
