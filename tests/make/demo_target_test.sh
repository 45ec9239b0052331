#!/usr/bin/env bash
# `make demo` ends by telling the user to run `ectally verify` on its record, so it must build
# the executable beside the demo program. Read from make's dry run: nothing is built.
#   demo_target_test.sh SOURCE
set -euo pipefail
builds=$(make -n -C "$1" demo BUILD=/nonexistent | grep -- '--target' || true)
grep -q -- '--target .*demo_election' <<< "$builds" || { echo "FAIL: no demo target: $builds" >&2; exit 1; }
grep -q -- '--target .*ectally_cli' <<< "$builds" || { echo "FAIL: make demo builds no ectally: $builds" >&2; exit 1; }
echo "ok: make demo builds the demo and ectally"
