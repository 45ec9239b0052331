#!/usr/bin/env bash
# The C and C++ sources against the repository's .clang-format.
#   scripts/check-format.sh          names every file that clang-format would change; fails if any
#   scripts/check-format.sh --fix    rewrites those files in place
# The files are those git tracks (*.c, *.cpp, *.h), so build folders and scratch files are never
# touched. CLANG_FORMAT names another clang-format than the one on the PATH.
set -euo pipefail
cd "$(dirname "$0")/.."
clang_format=${CLANG_FORMAT:-clang-format}
command -v "$clang_format" > /dev/null || {
  echo "$clang_format not found: scripts/install-deps.sh clang-format installs Debian's" >&2
  exit 2
}
fix=0
case "${1:-}" in
  "") ;;
  --fix) fix=1 ;;
  *) echo "usage: $0 [--fix]" >&2; exit 2 ;;
esac

mapfile -d '' sources < <(git ls-files -z -- '*.c' '*.cpp' '*.h')
if [ "$fix" -eq 1 ]; then
  "$clang_format" -i --style=file -- "${sources[@]}"
  exit 0
fi

unformatted=()
for source in "${sources[@]}"; do
  "$clang_format" --dry-run --Werror --style=file -- "$source" > /dev/null 2>&1 ||
    unformatted+=("$source")
done
if [ ${#unformatted[@]} -ne 0 ]; then
  printf '%s\n' "${unformatted[@]}"
  echo "${#unformatted[@]} of ${#sources[@]} files are not formatted by .clang-format;" \
    "make format rewrites them" >&2
  exit 1
fi
echo "${#sources[@]} files formatted by .clang-format"
