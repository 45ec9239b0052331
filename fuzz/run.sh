#!/usr/bin/env bash
# Runs every fuzz harness for SECONDS each, one after the other, starting from the committed
# seeds; new inputs go to BUILD/corpus, crashes to BUILD/crashes. Fails on the first finding.
#   fuzz/run.sh BUILD SECONDS [NAME...]
set -euo pipefail
build=${1:?usage: fuzz/run.sh BUILD SECONDS [NAME...]}
seconds=${2:?usage: fuzz/run.sh BUILD SECONDS [NAME...]}
shift 2
names=("$@")
[ ${#names[@]} -gt 0 ] || names=(radix64 point_reader param keygen combpk enc addec dec tally arithmetic
  parallel_addec ballot_proof strict_text record manifest credential)
here=$(cd "$(dirname "$0")" && pwd)

mkdir -p "$build/crashes"
for name in "${names[@]}"; do
  mkdir -p "$build/corpus/$name"
  log="$build/fuzz-$name.log"
  max_len=4096
  [ "$name" != record ] || max_len=16384  # a whole record folder, a few ballots
  if ! "$build/fuzz/${name}_fuzzer" "$build/corpus/$name" "$here/corpus/$name" \
      -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="$max_len" \
      -artifact_prefix="$build/crashes/$name-" -print_final_stats=1 > "$log" 2>&1; then
    tail -n 40 "$log"
    echo "fuzz: $name found a failure; see $build/crashes" >&2
    exit 1
  fi
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$')
  echo "fuzz: $name: $runs executions in $seconds s, no failure"
done
