#!/usr/bin/env bash
# usage: fuzz-corpus-merge.sh [BUILD]   (BUILD: build-sanitize, where the sanitize preset builds)
# Folds what the fuzzers grew in BUILD (fuzz/found/NAME/grown: by the tests, or by a longer run
# by hand) into the corpus kept in the repository, fuzz/corpus/NAME, minimised with libFuzzer's
# -merge=1: the seeds (named by hand) stay as they are; of the grown inputs (named by their
# SHA-1), old and new, only those are kept that reach coverage the seeds and the inputs kept
# before them do not. Run it when a corpus has grown, and commit what it changed.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-sanitize}
# As the tests run them (the test preset "sanitize").
export QT_QPA_PLATFORM=offscreen LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp:print_suppressions=0}"
# A grown input is named by its SHA-1; a seed by what it is.
grown_name='.*/[0-9a-f]{40}'
shopt -s nullglob
for fuzzer in "$build"/bin/fuzz_*; do
  name=$(basename "$fuzzer")
  corpus=fuzz/corpus/$name
  [ -d "$corpus" ] || continue
  grown=$build/fuzz/found/$name/grown
  mkdir -p "$grown"
  kept=$(mktemp -d)
  trap 'rm -rf "$kept"' EXIT
  find "$corpus" -maxdepth 1 -type f -regextype posix-extended ! -regex "$grown_name" -exec cp -t "$kept" {} +
  before=$(find "$corpus" -maxdepth 1 -type f | wc -l)
  if ! "$fuzzer" -merge=1 -max_len=4096 "$kept" "$corpus" "$grown" >"$kept.log" 2>&1; then
    tail -n 30 "$kept.log"
    echo "fuzz-corpus-merge: $name failed; its log: $kept.log" >&2
    exit 1
  fi
  find "$corpus" -maxdepth 1 -type f -regextype posix-extended -regex "$grown_name" -delete
  find "$kept" -maxdepth 1 -type f -regextype posix-extended -regex "$grown_name" -exec cp -t "$corpus" {} +
  echo "$name: $before inputs before, $(find "$corpus" -maxdepth 1 -type f | wc -l) now ($(du -sh "$corpus" | cut -f1))"
  rm -rf "$kept" "$kept.log"
done
