#!/usr/bin/env bash
# Checks that every C++ file of the checkout follows the house style
# (.clang-format at the top), with the clang-format version setup.sh pins.
#   check-format.sh          list the files that differ, exit 1 if any do
#   check-format.sh --fix    format them in place
#   check-format.sh FILE...  only these files
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$top"

fix=0
if [ "${1:-}" = "--fix" ]; then fix=1; shift; fi

want="$(sed -n 's/^CLANG_FORMAT_VERSION="\([^"]*\)".*/\1/p' setup.sh)"
formatter="$top/.venv/bin/clang-format"
[ -x "$formatter" ] || formatter="$(command -v clang-format || true)"
have="$([ -n "$formatter" ] && "$formatter" --version | awk '{print $NF}' || true)"
if [ -z "$have" ] || [ "$have" != "$want" ]; then
  echo "check-format: clang-format $want is needed (found: ${have:-none}); run ./setup.sh" >&2
  exit 2
fi

if [ $# -gt 0 ]; then
  files=("$@")
elif git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files --cached --others --exclude-standard \
                         '*.h' '*.cxx' '*.cpp' '*.C' | while read -r f; do [ -f "$f" ] && echo "$f"; done)
else
  mapfile -t files < <(find . -path ./.venv -prune -o -path './build*' -prune -o \
                         -type f \( -name '*.h' -o -name '*.cxx' -o -name '*.cpp' -o -name '*.C' \) \
                         -print | sed 's|^\./||' | sort)
fi
if [ ${#files[@]} -eq 0 ]; then
  echo "check-format: no C++ files found under $top" >&2
  exit 2
fi

# one clang-format for all files: its start costs more than a file's check
if [ $fix -eq 1 ]; then
  "$formatter" -i "${files[@]}"
  exit 0
fi

# clang-format skips the files .clang-format-ignore names.  Each file that
# differs is named once, with its first differing line.
report="$("$formatter" --dry-run "${files[@]}" 2>&1)" || {
  echo "check-format: clang-format failed:" >&2
  printf '%s\n' "$report" | head -5 >&2
  exit 2
}
bad="$(printf '%s\n' "$report" |
       sed -n 's/^\(.*\):\([0-9]*\):[0-9]*: warning: code should be clang-formatted.*/\1:\2/p' |
       sort -s -t: -k1,1 -u)"
if [ -n "$bad" ]; then
  n="$(printf '%s\n' "$bad" | wc -l)"
  echo "check-format: $n file(s) differ from the house style (first differing line):" >&2
  printf '%s\n' "$bad" | sed 's/^/  /' >&2
  echo "check-format: format them with tools/style/check-format.sh --fix FILE..." >&2
  exit 1
fi
echo "check-format: ${#files[@]} file(s) follow the house style"
