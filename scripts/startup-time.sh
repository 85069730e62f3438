#!/usr/bin/env bash
# Start-up time: from exec to a visible window, for the program (fresh settings, --simulate, no
# update check) and for a bare Qt Widgets window of the same size, alternating runs under one
# virtual X display. Prints each one's median and the ratio of the medians.
#
#   bash scripts/startup-time.sh [runs]      (BUILD_DIR selects the build, default build)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build}"
runs="${1:-15}"
cmake --build "$build" --target DravoWheelConfig dravo-bare-window -j2 >/dev/null
work="$(mktemp -d)"
# A copy of the program keeps its settings and logs in the temporary folder.
cp "$build/DravoWheelConfig" "$build/dravo-bare-window" "$work/"
app=""
XVFB_PID=""
cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null || true
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
source scripts/xvfb.sh
start_xvfb "$work" 1400x900

# Milliseconds from exec until a window titled like $1 is mapped.
time_to_window() {
    local title="$1"; shift
    local start end
    start=$(date +%s%N)
    "$@" >"$work/output.txt" 2>&1 &
    app=$!
    until xdotool search --onlyvisible --name "$title" >/dev/null 2>&1; do
        if ! kill -0 "$app" 2>/dev/null; then
            echo "the program ended before it showed a window:" >&2
            cat "$work/output.txt" >&2
            exit 1
        fi
        sleep 0.002
    done
    end=$(date +%s%N)
    kill "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
    app=""
    echo $(( (end - start) / 1000000 ))
}

median() { sort -n | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

program=(); bare=()
time_to_window "^Dravo Configuration" "$work/DravoWheelConfig" --simulate --no-update-check >/dev/null  # warm the caches
for ((i = 0; i < runs; i++)); do
    rm -f "$work"/DravoWheelConfig.ini
    program+=("$(time_to_window "^Dravo Configuration" "$work/DravoWheelConfig" --simulate --no-update-check)")
    bare+=("$(time_to_window "^Bare window$" "$work/dravo-bare-window")")
done
p=$(printf '%s\n' "${program[@]}" | median)
b=$(printf '%s\n' "${bare[@]}" | median)
echo "start-up to a visible window, median of $runs alternating runs:"
echo "  DravoWheelConfig  ${p} ms"
echo "  bare window       ${b} ms"
awk -v p="$p" -v b="$b" 'BEGIN {printf "  ratio             %.2fx\n", p / b}'
