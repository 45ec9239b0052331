#!/usr/bin/env bash
# The results page in headless Chromium, after a native build:
#   tests/board/run.sh BUILD_DIR [SCREENSHOT.png]
# An election of two trustees, thirteen voters and one audited ballot is run with the command
# line, its board written by `ectally board`, and the page opened from its files and from a
# web server on 127.0.0.1 (board_test.mjs says what it checks).
set -euo pipefail
build=$(cd "$1" && pwd)
screenshot=$(realpath -m "${2:-$build/board-screenshot.png}")
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d /tmp/ectally-board-XXXXXX)
server=""
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export PATH="$build:$PATH" PYTHONPATH="$root/python" ECTALLY_LIBRARY="$build/libectally.so.0"
cd "$work"

ectally election new record --options 4 --trustees 2 \
  --label 'Board of <Trustees> & "Friends" 2027' > /dev/null
mkdir -m 700 secrets
for k in 1 2; do ectally trustee keygen record $k --secret secrets/trustee-$k.secret > /dev/null; done
ectally election open record > /dev/null
for voter in $(seq 1 13); do
  echo $(( voter % 4 + 1 )) | ectally vote record --out ballot-$voter.txt 2>> codes.txt
done
ectally ballot-box add record ballot-*.txt > /dev/null 2>&1
# One more voter audits their ballot, which opens to option 3 and is not counted.
python3 - record <<'PY'
import sys
from pathlib import Path
import ectally
record = Path(sys.argv[1])
params, key, election_id = ((record / n).read_text().strip()
                            for n in ("params", "joint-key", "election-id"))
ballot = ectally.enc_audited(params, key, 3, 4, election_id=election_id)
(record / "audited").write_text(ballot.line + " " + ballot.audit + "\n")
PY
ectally election close record > /dev/null
for k in 1 2; do ectally trustee decrypt record $k --secret secrets/trustee-$k.secret > /dev/null; done
ectally election tally record > /dev/null
ectally verify record > report
ectally board record --out site

python3 -m http.server --bind 127.0.0.1 --directory site 0 > server.out 2> server.err &
server=$!
port=""
for _ in $(seq 100); do
  port=$(sed -n 's/.*port \([0-9]*\).*/\1/p' server.out server.err | head -n 1)
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { cat server.err >&2; exit 1; }

node "$here/board_test.mjs" "$work/site" "http://127.0.0.1:$port/" "$work/record" \
  "$work/report" "$(head -n 1 codes.txt | cut -d ' ' -f 3)" "$screenshot"
echo "board tests: 2 passed, 0 failed"
