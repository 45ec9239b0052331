#!/usr/bin/env bash
# Aggregates a million four-option ballots (300 real ballots, repeated) read from a file on
# standard input, on every processor and on one thread in the same run, and reports the time,
# the throughput and the peak memory of each; the two aggregates must be the same bytes.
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
single=$(mktemp "${TMPDIR:-/tmp}/ectally-aggregate.XXXXXX")
trap 'rm -f "$file" "$aggregate" "$timing" "$single"' EXIT
processors=$(nproc)
/usr/bin/time -o "$timing" -f "%e %M" "$build/ectally" addec - 4 < "$file" > "$aggregate"
read -r all_seconds all_kib < "$timing"
/usr/bin/time -o "$timing" -f "%e %M" "$build/ectally" addec --threads 1 - 4 < "$file" > "$single"
read -r one_seconds one_kib < "$timing"
cmp -s "$aggregate" "$single" || { echo "the aggregates differ" >&2; exit 1; }
awk -v n="$total" -v p="$processors" -v a="$all_seconds" -v am="$all_kib" -v o="$one_seconds" \
    -v om="$one_kib" 'BEGIN {
  printf "addec on all %d processors: %.2f s, %.0f ballots/s, peak memory %d KiB\n", p, a, n / a, am
  printf "addec on one thread:       %.2f s, %.0f ballots/s, peak memory %d KiB\n", o, n / o, om
  printf "speed-up %.2f on %d processors: %.2f of the ideal (target 0.7 up to 8)\n", o / a, p, (o / a) / (p < 8 ? p : 8)
}'
echo "aggregate: $(stat -c %s "$aggregate") bytes, the same on both"
