#!/usr/bin/env bash
# The whole suite and the fuzzers built with AddressSanitizer and UndefinedBehaviorSanitizer
# (clang) in build-sanitize/; any finding fails its test. The same as
# `cmake --workflow --preset sanitize`, with the tests run in parallel.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize
ctest --preset sanitize -j "$(nproc)"
