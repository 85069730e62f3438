#!/usr/bin/env bash
# Pictures of the Base, Hardware, Debug, Monitor and Shifter pages in both skins and of the connection
# check, on the simulated devices, taken on a virtual X display: docs/screenshots/<page>-<skin>.png
# and docs/screenshots/connection-check.png.
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-docs/screenshots}"
build="${BUILD_DIR:-build}"
cmake --build "$build" --target dravo-screenshots -j2 >/dev/null
work="$(mktemp -d)"
XVFB_PID=""
trap 'kill $XVFB_PID 2>/dev/null || true; rm -rf "$work"' EXIT
source scripts/xvfb.sh
start_xvfb "$work" 1400x900
"$build/dravo-screenshots" "$out"
