#!/usr/bin/env bash
# The tally of 4 options with counts near 10^9, with search bounds of 2^32 and 2^40: time and
# peak memory of each, through the command line.
#   bench/large_counts.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: large_counts.sh BUILD_DIR}
work=$(mktemp -d "${TMPDIR:-/tmp}/ectally-counts.XXXXXX")
trap 'rm -rf "$work"' EXIT
counts=(999999937 1000000007 987654321 1234567890)
"$build/make_counts" "$work/params" "$work/aggregate" "${counts[@]}"
for bound in 4294967296 1099511627776; do
  /usr/bin/time -o "$work/timing" -f "%e s, peak memory %M KiB" \
    "$build/ectally" tally --bound "$bound" @"$work/params" @"$work/aggregate" "" 4 > "$work/out"
  echo "tally --bound $bound of 4 options near 10^9: $(cat "$work/timing"): $(cat "$work/out")"
  [ "$(cat "$work/out")" = "${counts[*]}" ] || { echo "wrong counts" >&2; exit 1; }
done
