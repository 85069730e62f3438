#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test (CTest) and the fuzzers.
# The unit and widget tests also run in a second build under AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan), where any finding, a leak included, fails the run.
# The main build's tests run last, so their summary closes the output.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja
cmake --build build -j2
export QT_QPA_PLATFORM=offscreen

echo "sanitizers: unit and widget tests in build-asan"
cmake -S . -B build-asan -G Ninja -DDRAVO_SANITIZE=ON >/dev/null
cmake --build build-asan -j2 --target dravo_unit_tests dravo_ui_tests
ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j2 --timeout 300

bash scripts/fuzz.sh

echo "tests in build"
ctest --test-dir build --output-on-failure -j2 --timeout 300
