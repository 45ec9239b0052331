#!/usr/bin/env bash
# The README's operator guide, run as it stands: the commands between its markers, in a fresh
# folder, with this build's ectally first on the PATH. The election must count every choice
# and its record must verify.
#   operator_guide_test.sh SOURCE BUILD
set -euo pipefail
source_dir=$1
build=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sed -n '/^<!-- operator guide: begin -->$/,/^<!-- operator guide: end -->$/p' \
  "$source_dir/README.md" | grep -v '^<!--\|^```' > "$work/guide.sh"
[ -s "$work/guide.sh" ] || { echo "FAIL: no operator guide in README.md" >&2; exit 1; }
cd "$work"
PATH=$build:$PATH bash -euo pipefail guide.sh > out.txt 2> err.txt || {
  echo "FAIL: the guide stopped" >&2; cat out.txt err.txt >&2; exit 1; }
grep -qx '10 10 10 10 10' out.txt || { echo "FAIL: no tally 10 10 10 10 10" >&2; cat out.txt >&2; exit 1; }
grep -qx 'the record verifies: every check holds' out.txt || {
  echo "FAIL: the record does not verify" >&2; cat out.txt >&2; exit 1; }
grep -qx 'ballots line 1' out.txt || { echo "FAIL: the first code was not found" >&2; exit 1; }
[ "$(cat board-2027/trustee-count)" = 3 ] || { echo "FAIL: no trustee count of 3" >&2; exit 1; }
grep -qx 'ok    trustee count: the keys of all 3 trustees it declares' out.txt || {
  echo "FAIL: the trustee count was not verified" >&2; exit 1; }
grep -q '^lost secret: .*the election can never be counted' out.txt || {
  echo "FAIL: status does not say what a lost secret means" >&2; exit 1; }
[ "$(wc -l < board-2027/ballots)" -eq 50 ] || { echo "FAIL: not 50 ballots in the box" >&2; exit 1; }
[ "$(stat -c %a secrets/trustee-1.secret)" = 600 ] || { echo "FAIL: a secret file others may read" >&2; exit 1; }
echo "ok: the operator guide runs a whole election"
