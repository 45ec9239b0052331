#!/usr/bin/env bash
# The timing check: builds the library with secret marking, runs keygen, enc and dec (and their
# proving forms) under
# valgrind with their secret scalars marked undefined, and summarises every branch or memory
# index that depends on them, by phase and by the innermost function that made it.
# A report, not a gate: it exits 0 whatever it finds.
#   scripts/ctime_check.sh [BUILD]
set -euo pipefail
build=${1:-build-ctime}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DECTALLY_CTIME_CHECK=ON \
  -DECTALLY_TESTS=OFF > /dev/null
cmake --build "$build" -j "$(nproc)" --target ctime_check > /dev/null
log="$build/ctime_check.log"
: > "$log"
for operation in keygen enc dec keygen-proved enc-proved dec-proved; do
  valgrind --error-limit=no --num-callers=40 "$build/ctime_check" "$operation" 2>> "$log" || true
done
python3 scripts/ctime_summary.py "$log"
