#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test (CTest), then the fuzzers.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja
cmake --build build -j2
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j2 --timeout 300
bash scripts/fuzz.sh
