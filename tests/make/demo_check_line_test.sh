#!/usr/bin/env bash
# The demo's last line tells the user how to check its record: that command must run as printed,
# from where the demo was run, without ectally on the PATH. The record's path holds a space and a
# quote, so that the printed words must be quoted for the shell.
#   demo_check_line_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/run"
ln -s "$build" "$work/run/built"
record="$work/it's a record"
cd "$work/run"
output=$(env PATH=/usr/bin:/bin built/demo_election 12 "$record" 2 3)
last=$(tail -n 1 <<< "$output")
command=${last#*check it with: }
[ "$command" != "$last" ] || { echo "FAIL: no 'check it with:' in: $last" >&2; exit 1; }
if ! report=$(env PATH=/usr/bin:/bin sh -c "$command" 2>&1); then
  echo "FAIL: the printed command does not run: $command" >&2
  echo "$report" >&2
  exit 1
fi
grep -qx 'the record verifies: every check holds' <<< "$report" ||
  { echo "FAIL: $command says: $report" >&2; exit 1; }
echo "ok: $command"
