#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer and runs each for a short while
# (FUZZ_SECONDS, default 20) over its seed corpus. A crash fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-20}"
CXX=clang++ cmake -S fuzz -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j2
# Each target with the longest input it needs (a shared profile file is about 1.5 KB); the
# targets run side by side, and their output follows in order once all have ended.
pids=()
outs=()
for entry in records_fuzz:256 descriptor_fuzz:256 profile_import_fuzz:4096; do
  target="${entry%%:*}"
  max_len="${entry##*:}"
  work="$(mktemp -d)"
  cp -r "fuzz/corpus/$target/." "$work/"
  out="$(mktemp)"
  echo "fuzz: $target for ${seconds}s"
  ( ./build-fuzz/"$target" -max_total_time="$seconds" -max_len="$max_len" -print_final_stats=1 "$work" > "$out" 2>&1
    status=$?; rm -rf "$work"; exit $status ) &
  pids+=("$!")
  outs+=("$target:$out")
done
failed=0
for i in "${!pids[@]}"; do
  status=0
  wait "${pids[$i]}" || status=$?
  target="${outs[$i]%%:*}"
  out="${outs[$i]#*:}"
  echo "fuzz: $target"
  if [ "$status" -ne 0 ]; then
    cat "$out"
    failed=1
  else
    tail -n 4 "$out"
  fi
  rm -f "$out"
done
exit $failed
