#!/usr/bin/env bash
# Starts the program in simulated mode on a virtual X display and saves a picture of the main
# window and its log window (default docs/screenshot.png).
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-docs/screenshot.png}"
work="$(mktemp -d)"
app=""
XVFB_PID=""
trap 'kill $app $XVFB_PID 2>/dev/null || true; rm -rf "$work"' EXIT
source scripts/xvfb.sh
start_xvfb "$work" 1420x660
"${BUILD_DIR:-build}/DravoWheelConfig" --simulate >/dev/null 2>&1 &
app=$!
sleep "${SCREENSHOT_DELAY:-6}"
import -window root -crop 1390x632+0+0 "$out"
echo "saved $out"
