# Sourced by the scripts that run the program on a virtual X display.
#
#   start_xvfb WORK_DIR WIDTHxHEIGHT
#
# Starts Xvfb on a display it picks itself (never one in use), waits until it accepts
# connections, and exports DISPLAY, QT_QPA_PLATFORM=xcb and a private XDG_RUNTIME_DIR under
# WORK_DIR; XVFB_PID is the server's process, for the caller's clean-up.
start_xvfb() {
    local work="$1" size="$2"
    export XDG_RUNTIME_DIR="$work/run"
    mkdir -m 700 -p "$XDG_RUNTIME_DIR"
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
    XVFB_PID=$!
    local i
    for ((i = 0; i < 200; i++)); do [ -s "$work/display" ] && break; sleep 0.05; done
    if [ ! -s "$work/display" ]; then
        echo "Xvfb did not start" >&2
        return 1
    fi
    export DISPLAY=":$(head -n 1 "$work/display")" QT_QPA_PLATFORM=xcb
}
