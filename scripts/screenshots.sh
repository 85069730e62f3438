#!/usr/bin/env bash
# Pictures of the Base, Hardware, Debug, Monitor and Shifter pages in both skins and of the connection
# check, on the simulated devices, taken on a virtual X display: docs/screenshots/<page>-<skin>.png
# and docs/screenshots/connection-check.png.
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-docs/screenshots}"
build="${BUILD_DIR:-build}"
cmake --build "$build" --target dravo-screenshots -j2 >/dev/null
display=":$(( (RANDOM % 400) + 100 ))"
work="$(mktemp -d)"
export XDG_RUNTIME_DIR="$work/run"; mkdir -m 700 -p "$XDG_RUNTIME_DIR"
Xvfb "$display" -screen 0 1400x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
sleep 1
DISPLAY="$display" QT_QPA_PLATFORM=xcb "$build/dravo-screenshots" "$out"
