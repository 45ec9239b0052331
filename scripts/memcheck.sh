#!/usr/bin/env bash
# valgrind memcheck on a whole election: the demo host through the library, and the public
# steps through the command line. Fails on any invalid access or leak.
#   scripts/memcheck.sh [BUILD]
set -euo pipefail
build=${1:-build}
memcheck=(valgrind --quiet --error-exitcode=1 --leak-check=full
          --show-leak-kinds=definite,indirect,possible --errors-for-leak-kinds=definite,indirect,possible)

"${memcheck[@]}" "$build/demo_election" 12 > /dev/null
echo "memcheck: demo election through the library: clean"

cli=$build/ectally
params=$("${memcheck[@]}" "$cli" param 5)
g=$(echo "$params" | cut -d' ' -f1-2)
lines="$g $g $g"$'\n'"$g $g $g"
joint_key=$("${memcheck[@]}" "$cli" combpk "$params" "$lines")
ballots="$joint_key $joint_key"$'\n'"$joint_key $joint_key"
aggregate=$(printf '%s' "$ballots" | "${memcheck[@]}" "$cli" addec - 3)
"${memcheck[@]}" "$cli" tally "$params" "$aggregate" "$lines" 3 > /dev/null
"${memcheck[@]}" "$cli" addec "AAA# 0" 1 2> /dev/null && exit 1 || [ $? -eq 2 ]
echo "memcheck: param, combpk, addec and tally on the command line: clean"
