#!/usr/bin/env bash
# Makes a whole election record of a million proved four-option ballots and verifies it on all
# processors, reporting the time and the peak memory of the verification. Takes about 40
# minutes on 15 processors: it is not part of make bench.
#   bench/million_record.sh BUILD_DIR [BALLOTS [VERSION]]   (record version 1 or 2; default 1)
set -euo pipefail
build=${1:?usage: million_record.sh BUILD_DIR [BALLOTS [VERSION]]}
ballots=${2:-1000000}
version=${3:-1}
record=$(mktemp -d "${TMPDIR:-/tmp}/ectally-record.XXXXXX")
trap 'rm -rf "$record"' EXIT

/usr/bin/time -f "make_record: %e s" "$build/make_record" "$record" "$ballots" 0 "$version"
echo "ballots file: $ballots ballots with their version-$version proofs, $(( $(stat -c %s "$record/ballots") / ballots )) bytes a line, $(( $(stat -c %s "$record/ballots") / 1048576 )) MiB"
/usr/bin/time -f "ectally verify: %e s elapsed, %U s of processor time, peak memory %M KiB" \
  "$build/ectally" verify "$record"
