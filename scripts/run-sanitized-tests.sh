#!/usr/bin/env bash
# The whole suite built with AddressSanitizer and UndefinedBehaviorSanitizer (clang) in
# build-sanitize/ (the presets "sanitize"), with the fuzzers, each run for a fixed time
# (MHOSP_FUZZ_SECONDS, fuzz/CMakeLists.txt) from its corpus in fuzz/corpus/. Any finding fails its
# test; a fuzzer's input that did it is in build-sanitize/fuzz/found/NAME/, named in its output.
# The same as `cmake --workflow --preset sanitize`, with the tests in parallel, and each fuzzer's
# run time and inputs tried printed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh sanitize
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize
status=0
ctest --preset sanitize -j "$(nproc)" || status=$?
echo "The fuzzers' runs:"
cat build-sanitize/fuzz/found/*/summary 2>/dev/null || echo "  none ran"
exit "$status"
