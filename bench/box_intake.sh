#!/usr/bin/env bash
# Adds BALLOTS new four-option ballots (default 20000) into a box of BOX lines (default 10^6)
# with `ectally ballot-box add`, one add of one file, and reports the time, the ballots a
# second per core and the peak memory: on one core, then on CORES cores (default: all), each
# on a fresh copy of the same record. With BEFORE=PATH, the ectally at PATH (an earlier build)
# is run on the same copies in the same sitting, for the ratio.
#   bench/box_intake.sh BUILD_DIR [BALLOTS] [BOX] [CORES]
set -euo pipefail
build=${1:?usage: box_intake.sh BUILD_DIR [BALLOTS] [BOX] [CORES]}
ballots=${2:-20000}
box=${3:-1000000}
cores=${4:-$(nproc)}
work=$(mktemp -d "${TMPDIR:-/tmp}/ectally-intake.XXXXXX")
trap 'rm -rf "$work"' EXIT

"${MAKE_INTAKE:-$build/make_intake}" "$work/made" "$box" "$ballots"
echo "box: $box lines, $(( $(stat -c %s "$work/made/record/ballots") / 1048576 )) MiB;" \
     "added: $ballots ballots, $(( $(stat -c %s "$work/made/ballots") / 1048576 )) MiB"
echo "processor: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')," \
     "AVX-512 IFMA: $(grep -q avx512ifma /proc/cpuinfo && echo yes || echo no);" \
     "load average $(cut -d' ' -f1-3 /proc/loadavg)"

# run NAME EXE CPUS: one add on a fresh copy of the record, pinned to the processors CPUS.
run() {
  local name=$1 exe=$2 cpus=$3 count
  rm -rf "$work/record"
  cp -a "$work/made/record" "$work/record"
  count=$(taskset -c "$cpus" /usr/bin/time -o "$work/timing" -f "%e %M" \
    "$exe" ballot-box add "$work/record" "$work/made/ballots" 2>/dev/null | wc -l)
  [ "$count" = "$ballots" ] || { echo "$name: $count codes for $ballots ballots" >&2; exit 1; }
  read -r seconds kib < "$work/timing"
  local n
  n=$(awk -v c="$cpus" 'BEGIN { n = 0; k = split(c, parts, ","); for (i = 1; i <= k; ++i) {
    if (split(parts[i], r, "-") == 2) n += r[2] - r[1] + 1; else n += 1 } print n }')
  awk -v name="$name" -v b="$ballots" -v s="$seconds" -v m="$kib" -v n="$n" 'BEGIN {
    printf "%-28s %2d core(s): %7.2f s, %7.0f ballots/s, %6.0f ballots/s per core, peak %d KiB\n",
      name, n, s, b / s, b / s / n, m }'
}
first=$(cut -d- -f1 <<< "$(taskset -pc $$ | sed 's/.*: //' | cut -d, -f1)")
last=$(( first + cores - 1 ))
run "ballot-box add" "$build/ectally" "$first"
run "ballot-box add" "$build/ectally" "$first-$last"
if [ -n "${BEFORE:-}" ]; then
  run "before" "$BEFORE" "$first"
  run "before" "$BEFORE" "$first-$last"
fi
