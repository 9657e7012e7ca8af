#!/usr/bin/env bash
# usage: check-format.sh [FILE...]
# Checks that every tracked C++ file (or the FILEs given) is formatted as .clang-format says,
# changing nothing: each file that is not is named, and the exit status is 1.
# `clang-format-14 --dry-run FILE` shows where, `clang-format-14 -i FILE` formats it.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format-14 >/dev/null || bash scripts/install-deps.sh sanitize
if [ $# -eq 0 ]; then
  mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h')
else
  files=("$@")
fi
unformatted=0
for file in "${files[@]}"; do
  clang-format-14 --style=file --dry-run -Werror "$file" 2>/dev/null || { echo "not formatted: $file"; unformatted=$((unformatted + 1)); }
done
if [ "$unformatted" -gt 0 ]; then
  echo "check-format: $unformatted of ${#files[@]} files are not formatted as .clang-format says" >&2
  exit 1
fi
echo "check-format: ${#files[@]} files formatted as .clang-format says"
