#!/usr/bin/env bash
# Before and after in one sitting: the benchmarks that the field arithmetic moves, run on the
# mulx/adx assembly and on the portable code (ECTALLY_PORTABLE_FIELD=1) in turn, ROUNDS times
# each, and on BEFORE_BENCH (an ectally_bench built from earlier code) in the same turns when
# given. Interleaving keeps the ratios meaningful while a shared machine's speed drifts. Run it
# under `taskset -c CPU` for figures per core: addec then runs on one thread.
#   bench/field_paths.sh BUILD [ROUNDS] [BEFORE_BENCH]
set -euo pipefail
build=$1
rounds=${2:-3}
before=${3:-}
out="$build/field_paths"
rm -rf "$out"
mkdir -p "$out"
filter='^BM_(FieldMultiplication|FieldSquaring|FieldMultiplicationChain|FieldSquaringChain|Secp256k1FieldMultiplication(Asm|Int128)|Secp256k1FieldSquaring(Asm|Int128)|FieldInverse|FieldSquareRoot|MultiplyBySecretScalar|MultiplyFixedBaseBySecretScalar|PointAddition|Decompression|Radix64Reading|Secp256k1CompressedParse|Secp256k1TweakMul|PublicDoubleMultiply|Enc/4|EncWithProof/4|AddecOf1000Ballots|VerifyBallotInRecord)$'
run() {
  "$@" --benchmark_filter="$filter" --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true --benchmark_out_format=json > /dev/null \
    2>> "$out/runs.log"
}
for round in $(seq "$rounds"); do
  run "$build/ectally_bench" --benchmark_out="$out/assembly_$round.json"
  ECTALLY_PORTABLE_FIELD=1 run "$build/ectally_bench" --benchmark_out="$out/portable_$round.json"
  if [ -n "$before" ]; then
    run "$before" --benchmark_out="$out/before_$round.json"
  fi
done
"$(dirname "$0")/ratios.py" --paths "$out"
