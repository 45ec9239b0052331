#!/usr/bin/env bash
# The booth's tests, after `make booth` and a native build:
#   tests/booth/run.sh BUILD_DIR BOOTH_DIR BOOTH_BUILD_DIR
# 1. the test module's ballots, proofs, audit texts and ballot codes on fixed draws equal the
#    native twin's byte for byte;
# 2. headless Chromium on the booth served by the ballot box: two voters, one audit, then the
#    election is closed and `ectally verify` checks the record, the audited ballot with it; and
#    on a second box, of an election of its own that the test closes midway, each state of the
#    booth on a phone's screen, with a screenshot of each in BUILD_DIR/booth-states/;
# 3. the ballot box's refusals over HTTP;
# 4. the measurements: enc with its proof (4 options) in the page and natively, the download.
set -euo pipefail
build=$(cd "$1" && pwd)
booth=$(cd "$2" && pwd)
booth_build=$(cd "$3" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d /tmp/ectally-booth-XXXXXX)
server=""
states_server=""
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null || true
  [ -n "$states_server" ] && kill "$states_server" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export PYTHONPATH="$root/python" ECTALLY_LIBRARY="$build/libectally.so.0"

"$build/booth_fixed_native" "$here/election/params" "$here/election/joint-key" > "$work/native"
node "$here/fixed_ballots.mjs" "$booth_build/fixed/ectally_booth_fixed.js" \
  "$here/election/params" "$here/election/joint-key" > "$work/module"
cmp "$work/native" "$work/module"
echo "fixed draws: the module's $(grep -c '^choice' "$work/module") ballots equal the native ones"

python3 "$here/election.py" open "$work/election" 4
python3 -m ectally.ballot_box "$work/election" --booth "$booth" --port 0 \
  > "$work/server.out" 2> "$work/server.err" &
server=$!
for _ in $(seq 100); do grep -q serving "$work/server.out" 2>/dev/null && break; sleep 0.1; done
url=$(sed -n 's/^serving the booth on //p' "$work/server.out")
[ -n "$url" ] || { cat "$work/server.err" >&2; exit 1; }
python3 "$here/election.py" open "$work/states" 3
python3 -m ectally.ballot_box "$work/states" --booth "$booth" --port 0 \
  > "$work/states.out" 2> "$work/states.err" &
states_server=$!
for _ in $(seq 100); do grep -q serving "$work/states.out" 2>/dev/null && break; sleep 0.1; done
states_url=$(sed -n 's/^serving the booth on //p' "$work/states.out")
[ -n "$states_url" ] || { cat "$work/states.err" >&2; exit 1; }
node "$here/browser_test.mjs" "$url" "$build/booth-screenshot.png" "$work/browser.json" \
  "$states_url" "$work/states" "$build/booth-states"
kill "$server" "$states_server"
server=""
states_server=""

# The ballot box's refusals, on an election of its own.
python3 "$here/election.py" open "$work/box" 3
python3 -m ectally.ballot_box "$work/box" --booth "$booth" --port 0 \
  > "$work/box.out" 2> "$work/box.err" &
server=$!
for _ in $(seq 100); do grep -q serving "$work/box.out" 2>/dev/null && break; sleep 0.1; done
python3 "$here/ballot_box_test.py" "$(sed -n 's/^serving the booth on //p' "$work/box.out")" \
  "$work/box"
kill "$server"
server=""

[ "$(wc -l < "$work/election/ballots")" -eq 2 ] && [ "$(wc -l < "$work/election/audited")" -eq 1 ]
python3 "$here/election.py" close "$work/election"
"$build/ectally" verify "$work/election" | tee "$work/report"
grep -q '^ok    audited ballots: 1 audited ballot, each opens to its choice and none is counted$' \
  "$work/report"
grep -q '^ok    tally: .*: 0 1 1 0$' "$work/report"

# Natively on the field's assembly path and on its portable one: the median of 200 timed runs
# after 50, as in the page.
measure() {
  python3 - "$work/election" <<'PY'
import statistics, sys, time
from pathlib import Path
import ectally
folder = Path(sys.argv[1])
params, key, election_id = ((folder / n).read_text().strip()
                            for n in ("params", "joint-key", "election-id"))
times = []
for i in range(250):
    started = time.perf_counter()
    ectally.enc_proved(params, key, 1 + i % 4, 4, election_id=election_id)
    times.append((time.perf_counter() - started) * 1000)
print(f"{statistics.median(times[50:]):.2f}")
PY
}
native=$(measure)
portable=$(ECTALLY_PORTABLE_FIELD=1 measure)
python3 - "$work/browser.json" "$booth" "$native" "$portable" <<'PY'
import gzip, json, sys
from pathlib import Path
page = json.loads(Path(sys.argv[1]).read_text())
wasm, first = page["enc_proved_4_options_ms"], page["first_ballot_ms"]
booth, native, portable = Path(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4])
files = [p for p in booth.rglob("*") if p.is_file() and p.name != "LICENSE"]
size = sum(len(gzip.compress(p.read_bytes(), 9)) for p in files)
print(f"enc with its version-2 proof, 4 options: Chromium {wasm:.2f} ms, native {native:.2f} ms "
      f"(portable field {portable:.2f} ms), ratio {wasm / native:.2f} ({wasm / portable:.2f}); "
      f"first ballot of a fresh page {first:.1f} ms")
print(f"booth download, each file gzip -9: {size / 1024:.1f} KiB in {len(files)} files")
PY
echo "booth tests: 4 passed, 0 failed"
