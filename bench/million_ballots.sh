#!/usr/bin/env bash
# Aggregates a million four-option ballots (300 real ballots, repeated) read from a file on
# standard input, and reports the time and the peak memory of the aggregation.
#   bench/million_ballots.sh BUILD_DIR [TOTAL]
set -euo pipefail
build=${1:?usage: million_ballots.sh BUILD_DIR [TOTAL]}
total=${2:-1000000}
file=$(mktemp "${TMPDIR:-/tmp}/ectally-ballots.XXXXXX")
trap 'rm -f "$file"' EXIT

"$build/make_ballots" 300 "$total" > "$file"
echo "ballots file: $total ballots, $(( $(stat -c %s "$file") / 1048576 )) MiB"
aggregate=$(mktemp "${TMPDIR:-/tmp}/ectally-aggregate.XXXXXX")
timing=$(mktemp "${TMPDIR:-/tmp}/ectally-timing.XXXXXX")
trap 'rm -f "$file" "$aggregate" "$timing"' EXIT
/usr/bin/time -o "$timing" -f "addec from standard input: %e s, peak memory %M KiB" \
  "$build/ectally" addec - 4 < "$file" > "$aggregate"
cat "$timing"
echo "aggregate: $(stat -c %s "$aggregate") bytes"
