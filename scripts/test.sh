#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test (CTest) and the fuzzers.
# The programs, the benchmarks and the packaging and fuzz tests build in build (Release); the
# unit and widget tests build and run once, in build-asan, under AddressSanitizer and
# UndefinedBehaviorSanitizer, where any finding, a leak included, fails the run. The main
# build's tests run last, so their summary closes the output; the time each phase took is
# printed just before that summary.
set -euo pipefail
cd "$(dirname "$0")/.."

phases=()
phase_start=$SECONDS
# Ends the running phase under the name given.
phase() {
  phases+=("$(printf '%4ds  %s' $((SECONDS - phase_start)) "$1")")
  phase_start=$SECONDS
}

bash scripts/setup.sh
phase "set-up (packages)"
cmake -S . -B build -G Ninja -DDRAVO_BUILD_UNIT_TESTS=OFF
cmake --build build -j2
phase "build"
export QT_QPA_PLATFORM=offscreen

echo "sanitizers: unit and widget tests in build-asan"
cmake -S . -B build-asan -G Ninja -DDRAVO_SANITIZE=ON >/dev/null
cmake --build build-asan -j2 --target dravo_unit_tests dravo_ui_tests
phase "sanitizer build"
ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j2 --timeout 300
phase "sanitizer tests"

bash scripts/fuzz.sh
phase "fuzzers (build and run)"

echo "tests in build"
status=0
ctest --test-dir build --output-on-failure -j2 --timeout 300 > build/ctest-main.log 2>&1 || status=$?
phase "tests"
echo "time per phase:"
printf '%s\n' "${phases[@]}"
# The summary of the main tests closes the output.
cat build/ctest-main.log
exit $status
