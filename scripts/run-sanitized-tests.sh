#!/usr/bin/env bash
# The whole suite built with AddressSanitizer and UndefinedBehaviorSanitizer (clang) in
# build-sanitize/, with the fuzzers, each run for a fixed number of inputs from its seeds in
# fuzz/corpus/. Any finding fails its test. The same as `cmake --workflow --preset sanitize`,
# with the tests in parallel.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh sanitize
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize
ctest --preset sanitize -j "$(nproc)"
