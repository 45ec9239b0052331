#!/usr/bin/env bash
# The installed manual page: man reads it without a warning, it has the usual sections, and it
# says what `ectally --help` says: the same command lines, argument forms, exit statuses and
# paragraphs. Exit status 77 means skipped: man is not there at all.
#   man_page_test.sh BUILD
set -euo pipefail
build=$(cd "$1" && pwd)
command -v man > /dev/null || { echo "SKIP: no man (the man-db package)"; exit 77; }
work=$(mktemp -d /tmp/ectally-man-XXXXXX)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

cmake --install "$build" --prefix "$work/prefix" > /dev/null
page="$work/prefix/share/man/man1/ectally.1.gz"
[ -f "$page" ] || fail "no installed manual page"
# One long line per paragraph, in plain ASCII, so phrases can be compared across line breaks.
LC_ALL=C MANWIDTH=1000 man --warnings -l "$page" > "$work/page" 2> "$work/warnings" ||
  fail "man -l exits $?"
[ ! -s "$work/warnings" ] || { cat "$work/warnings"; fail "man warns"; }
for section in NAME SYNOPSIS DESCRIPTION COMMANDS "FILES AND STANDARD INPUT" WARNINGS \
  "EXIT STATUS" EXAMPLES "SEE ALSO"; do
  grep -qx "$section" "$work/page" || fail "no section $section"
done
flat() { tr -s ' \n' '  ' | tr '[:upper:]' '[:lower:]'; }
man_text=$(flat < "$work/page")

"$build/ectally" --help > "$work/help"
says_both() {
  local phrase
  phrase=$(printf '%s' "$1" | flat | sed 's/^ //; s/ $//; s/\.$//')
  [[ "$man_text" == *"$phrase"* ]] || fail "the manual page does not say: $phrase"
}
# Every command line.
while IFS= read -r line; do says_both "$line"; done < <(grep '^  ectally ' "$work/help")
# What "-" and "@FILE" mean, and each exit status, up to any example in parentheses.
while IFS= read -r line; do
  says_both "$(sed 's/^  [^ ]*  *//; s/ (.*//' <<< "$line")"
done < <(grep -E '^  (-|@FILE|[0-3]) ' "$work/help")
# Each kind of warning, up to any example in parentheses.
while IFS= read -r line; do
  says_both "$(sed 's/^  - //; s/ (.*//' <<< "$line")"
done < <(grep -E '^  - ' "$work/help")
# The paragraphs on the search bound and on the secret steps, whole.
for start in "A count of 100000" "Key generation"; do
  says_both "$(awk -v start="$start" 'index($0, start) == 1 { on = 1 } on && $0 == "" { exit } on' \
    "$work/help")"
done
echo "ok: manual page"
