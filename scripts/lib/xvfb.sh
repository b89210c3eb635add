# Sourced by scripts that need an X server. xvfb_start picks a free display number, starts
# Xvfb at 1920x1080x24 with MIT-SHM and exports DISPLAY; xvfb_stop kills it by its PID.
XVFB_PID=""

xvfb_start() {
    local n=${1:-99}
    while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
    Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp -ac -noreset +extension MIT-SHM \
        >/dev/null 2>&1 &
    XVFB_PID=$!
    export DISPLAY=":$n"
    local i
    for i in $(seq 1 50); do
        xdpyinfo >/dev/null 2>&1 && return 0
        kill -0 "$XVFB_PID" 2>/dev/null || break
        sleep 0.1
    done
    echo "xvfb: could not start an X server on :$n" >&2
    return 1
}

xvfb_stop() {
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
    XVFB_PID=""
    return 0
}
