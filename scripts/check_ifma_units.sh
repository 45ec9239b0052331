#!/usr/bin/env bash
# The units compiled for AVX-512 (field/*_ifma.cpp) must leave the linker no function with
# AVX-512 instructions that another unit may emit too: every inline or template function
# (weak symbol) of theirs that uses the vector registers must be an instantiation on the IFMA
# backend, whose name carries it. Another one, a plain inline function from a header compiled
# inside the region, could be the copy the linker keeps for the whole library, and would then
# run AVX-512 on processors that have none.
#   scripts/check_ifma_units.sh OBJECT...   (the library's objects; the others are skipped;
#                                            a CMake list of them in one argument will do)
set -euo pipefail
status=0
checked=0
objects=()
for argument in "$@"; do
  IFS=';' read -ra listed <<< "$argument"
  objects+=("${listed[@]}")
done
for object in "${objects[@]}"; do
  case "$object" in *_ifma.cpp.o) ;; *) continue ;; esac
  checked=$((checked + 1))
  weak=$(nm -C "$object" | awk '$2 == "W" { $1 = ""; $2 = ""; sub(/^ +/, ""); print }' | sort -u)
  vector=$(objdump -d -C --no-show-raw-insn "$object" |
    awk '/^[0-9a-f]+ <.*>:$/ { name = substr($0, index($0, "<") + 1); sub(/>:$/, "", name); next }
         /%zmm|%ymm|%k[0-7]/ { print name }' | sort -u)
  leaks=$(comm -12 <(echo "$weak") <(echo "$vector") | grep -v 'IfmaLanes' || true)
  if [ -n "$leaks" ]; then
    echo "$object leaves AVX-512 code in functions that other units may emit too:" >&2
    echo "$leaks" >&2
    status=1
  fi
done
if [ "$checked" -eq 0 ]; then
  echo "no unit compiled for AVX-512 among the objects given" >&2
  exit 1
fi
echo "$checked units compiled for AVX-512 leave vector code only in their own functions"
exit "$status"
