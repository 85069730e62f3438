#!/usr/bin/env bash
# Starts the program in simulated mode on a virtual X display and saves a picture of the main
# window and its log window (default docs/screenshot.png).
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-docs/screenshot.png}"
display=":$(( (RANDOM % 400) + 100 ))"
work="$(mktemp -d)"
export XDG_RUNTIME_DIR="$work/run"; mkdir -m 700 -p "$XDG_RUNTIME_DIR"
Xvfb "$display" -screen 0 1420x660x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $app $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
sleep 1
DISPLAY="$display" "${BUILD_DIR:-build}/DravoWheelConfig" --simulate >/dev/null 2>&1 &
app=$!
sleep "${SCREENSHOT_DELAY:-6}"
DISPLAY="$display" import -window root -crop 1390x632+0+0 "$out"
echo "saved $out"
