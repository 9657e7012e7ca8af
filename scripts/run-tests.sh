#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds everything and runs all tests (the presets "default" of
# CMakePresets.json: build/, warnings are errors; Qt renders offscreen, nothing needs a display).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh test
cmake --preset default
cmake --build --preset default
ctest --preset default -j "$(nproc)"
