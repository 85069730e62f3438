#!/usr/bin/env bash
# How much the program costs while it waits: starts it on a virtual X display with fresh settings
# and no devices, lets it settle, then reports its CPU share (of one core) and resident memory
# over 10 s with the window showing, and again with the window unmapped (hidden).
#
#   bash scripts/idle-cpu.sh [seconds]      (BUILD_DIR selects the build, default build)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build}"
seconds="${1:-10}"
cmake --build "$build" --target DravoWheelConfig -j2 >/dev/null
work="$(mktemp -d)"
# A copy of the program keeps its settings and logs in the temporary folder.
cp "$build/DravoWheelConfig" "$work/"
# The start-up update check runs, against a local address that refuses it: no internet is used,
# and what the check leaves behind (nothing may keep ticking) is measured too.
printf '[General]\nUpdateAddress=https://127.0.0.1:9/DravoWheelConfig.txt\n' > "$work/DravoWheelConfig.ini"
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
"$work/DravoWheelConfig" >/dev/null 2>&1 &
app=$!
sleep 5  # start-up, first scan, the window shown

# CPU time of all the program's threads in nanoseconds (the scheduler's own count, far finer
# than the clock ticks of /proc/<pid>/stat).
cpu_ns() { cat /proc/"$app"/task/*/schedstat 2>/dev/null | awk '{t += $1} END {printf "%d", t}'; }
rss_kib() { awk '/^VmRSS:/ {print $2}' "/proc/$app/status"; }
measure() {
    local label="$1" before after
    before="$(cpu_ns)"
    sleep "$seconds"
    after="$(cpu_ns)"
    awk -v l="$label" -v d="$((after - before))" -v s="$seconds" -v rss="$(rss_kib)" \
        'BEGIN { printf "%-8s CPU %.2f %% of one core over %d s, resident memory %.1f MiB\n", l, 100 * d / 1e9 / s, s, rss / 1024 }'
}
measure "visible"
if command -v xdotool >/dev/null; then
    for w in $(xdotool search --pid "$app" 2>/dev/null); do
        xdotool windowunmap "$w" 2>/dev/null || true
    done
    sleep 1
    measure "hidden"
fi
