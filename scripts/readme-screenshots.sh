#!/usr/bin/env bash
# Pictures of the English interface for the README and the AppStream metadata, taken from the
# build tree's program on a private Xvfb (stopped afterwards): the main window
# (docs/main-window.png) and mini mode (docs/mini-mode.png).
#
#   scripts/readme-screenshots.sh [OUT_DIR]     (default docs/; build dir: $KESTROVA_BUILD_DIR)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${KESTROVA_BUILD_DIR:-$root/build}
out=$(realpath -m "${1:-$root/docs}")
source "$here/lib/xvfb.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/kestrova-shots.XXXXXX")
app_pid=""
cleanup() {
    [ -z "$app_pid" ] || { kill "$app_pid" 2>/dev/null; wait "$app_pid" 2>/dev/null || true; }
    xvfb_stop
    rm -rf "$work"
}
trap cleanup EXIT
xvfb_start
mkdir -p "$out"

# shoot NAME MINI: starts the program in English (mini mode or not), waits for its window and
# saves the window's area of the screen as OUT/NAME.png.
shoot() {
    local name=$1 mini=$2 home=$work/$1 geometry="" i
    mkdir -p "$home/data/Kestrova" "$home/runtime"
    chmod 700 "$home/runtime"
    printf '[General]\nMiniMode=%s\n' "$mini" >"$home/data/Kestrova/Kestrova$(
        "$build/app/Kestrova" --version | cut -d' ' -f2).ini"
    (cd "$home" && exec env -u DBUS_SESSION_BUS_ADDRESS -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb \
        LANGUAGE=en LANG=C.UTF-8 LC_ALL=C.UTF-8 HOME="$home" XDG_DATA_HOME="$home/data" \
        XDG_RUNTIME_DIR="$home/runtime" "$build/app/Kestrova" >"$home/out.txt" 2>&1) &
    app_pid=$!
    for i in $(seq 1 120); do
        geometry=$(xwininfo -root -tree | sed -n 's/.*"Kestrova": ("Kestrova" "Kestrova")  \([0-9]*x[0-9]*+[0-9]*+[0-9]*\).*/\1/p' | head -n 1)
        [ -n "$geometry" ] && break
        sleep 0.5
    done
    [ -n "$geometry" ] || { echo "screenshots: no window for $name" >&2; return 1; }
    sleep 4  # the first choices and the preview's first picture
    geometry=$(xwininfo -root -tree | sed -n 's/.*"Kestrova": ("Kestrova" "Kestrova")  \([0-9]*x[0-9]*+[0-9]*+[0-9]*\).*/\1/p' | head -n 1)
    local size=${geometry%%+*} x y
    x=$(cut -d+ -f2 <<<"$geometry")
    y=$(cut -d+ -f3 <<<"$geometry")
    ffmpeg -v error -y -f x11grab -video_size 1920x1080 -i "$DISPLAY" -frames:v 1 \
        -vf "crop=${size%x*}:${size#*x}:$x:$y" "$out/$name.png"
    kill "$app_pid"
    wait "$app_pid" 2>/dev/null || true
    app_pid=""
    echo "$out/$name.png"
}

shoot main-window false
shoot mini-mode true
