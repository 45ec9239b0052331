#!/usr/bin/env bash
# The timing check, a gate: builds the library with secret marking, runs keygen, enc and dec
# and their proving forms, a threshold trustee's dealing, the reading of its secret file (the
# secret digits marked) and its decryption with the sum of its shares, under valgrind with their
# secrets marked undefined, inside the library and through the entry points a host calls (the
# safe calls, the proving calls, the check of a secret line, the search for a secret line where
# public lines belong, the plain functions, a vote as `ectally vote` casts it, from the typed
# choice, and a trustee's every election step, its secret file read with all its bytes
# marked), and summarises every branch or memory index that depends on them, by phase and
# by the innermost function that made it. It fails when any report lies outside OpenSSL's
# random generator, and when the self-check's deliberate branch on a marked byte goes
# unreported (the marking would then prove nothing). It runs once for each field path: the
# portable code, the mulx/adx assembly where this processor has BMI2 and ADX, and the 32-bit
# digit products of the WebAssembly booth (a second build, BUILD-digits). valgrind runs no
# AVX-512, so the products by tables that run eight side by side in its lanes are checked on
# the same lane algorithm compiled on plain words: alone (`lanes`) and in enc, its proofs and
# the audit (the operations named -lanes).
#   scripts/ctime_check.sh [BUILD]
set -euo pipefail
build=${1:-build-ctime}
jobs=${JOBS:-6}
configure() {
  cmake -S . -B "$1" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DECTALLY_CTIME_CHECK=ON \
    -DECTALLY_TESTS=OFF -DECTALLY_WERROR="${WERROR:-OFF}" "${@:2}" > /dev/null
  cmake --build "$1" -j "$jobs" --target ctime_check > /dev/null
}
configure "$build"
configure "$build-digits" -DECTALLY_FIELD_DIGITS32=ON

self_log="$build/ctime_selfcheck.log"
valgrind --error-limit=no "$build/ctime_check" selfcheck 2> "$self_log" || true
if ! grep -q "depends on uninitialised value" "$self_log"; then
  echo "ctime: the self-check's branch on a marked byte was not reported; see $self_log" >&2
  exit 1
fi

# valgrind hides ADX from the program (though it runs the instructions), so the path is named.
paths=(portable digits)
if grep -qw adx /proc/cpuinfo && grep -qw bmi2 /proc/cpuinfo; then
  paths+=(adx)
fi
status=0
for path in "${paths[@]}"; do
  log="$build/ctime_check_$path.log"
  : > "$log"
  program="$build/ctime_check"
  if [ "$path" = adx ]; then choice=(ECTALLY_ADX_FIELD=1); else choice=(ECTALLY_PORTABLE_FIELD=1); fi
  if [ "$path" = digits ]; then program="$build-digits/ctime_check"; fi
  for operation in keygen enc dec keygen-proved enc-proved dec-proved \
    keygen-proved-v2 enc-proved-v2 dec-proved-v2 enc-audit enc-audit-v2 threshold \
    trustee-secret threshold-decrypt credential \
    public-keygen public-keygen-proved public-enc public-enc-proved public-dec public-dec-proved \
    public-keygen-proved-v2 public-enc-proved-v2 public-dec-proved-v2 \
    public-keygen-split public-enc-audited public-enc-audited-v2 \
    public-check-secret secret-line-search plain-keygen plain-enc plain-dec \
    lanes enc-lanes enc-proved-lanes enc-proved-v2-lanes enc-audit-lanes public-enc-lanes; do
    env "${choice[@]}" valgrind --error-limit=no --num-callers=40 "$program" \
      "$operation" 2>> "$log" || true
  done
  # The vote runs on an open election, made first outside valgrind.
  election=$(mktemp -d)
  env "${choice[@]}" "$program" vote-setup "$election"
  env "${choice[@]}" valgrind --error-limit=no --num-callers=40 "$program" \
    vote "$election" 2>> "$log" || true
  rm -rf "$election"
  # The election's steps through their calls, trustee 1's under valgrind, in their order on one
  # record of each kind; the other trustees' steps are run first, outside it.
  for steps in "keygen decrypt" "commit reveal shares check-shares answer threshold-decrypt"; do
    election=$(mktemp -d)
    for step in $steps; do
      env "${choice[@]}" "$program" steps-before "step-$step" "$election"
      env "${choice[@]}" valgrind --error-limit=no --num-callers=40 "$program" \
        "step-$step" "$election" 2>> "$log" || true
    done
    rm -rf "$election"
  done
  echo "field path: $path"
  python3 scripts/ctime_summary.py "$log" || status=$?
done
exit "$status"
