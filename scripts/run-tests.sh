#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds everything and runs all tests.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh test
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMHOSP_BUILD_TESTS=ON -DMHOSP_BUILD_BENCH=ON
cmake --build build
# Qt tests render offscreen; nothing needs a display.
QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure -j "$(nproc)"
