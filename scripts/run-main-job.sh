#!/usr/bin/env bash
# Runs Kestrova's main job from the build tree: a five-second scripted recording of the screen
# into ~/Videos, then what the file contains. Without a display it starts a private Xvfb for the
# run and stops it afterwards, so the same command works on a headless machine.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${KESTROVA_BUILD_DIR:-$root/build}
app=$build/app/Kestrova
output="$HOME/Videos/kestrova-demo.mp4"

source "$here/lib/xvfb.sh"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    xvfb_start
    trap xvfb_stop EXIT
fi

# With the microphone switched on (the settings' default) and none there, the program stops a
# recording after a few seconds; a machine without a sound server records without sound sources
# (the movie still gets its silent AAC track).
sound=()
pactl info >/dev/null 2>&1 || sound=(--no-audio)

# The host starts, loads its core plug-ins, sets up the configuration and the log, and reports
# what it loaded.
"$app" --list-modules

# The program checks that the folder is there and writable; the demo makes sure it exists.
mkdir -p "$(dirname "$output")"
status=0
"$app" --record --duration 5 --output "$output" "${sound[@]}" || status=$?
if [ "$status" -ne 0 ]; then
    echo "run-main-job: the recording failed (exit status $status)" >&2
    exit "$status"
fi

echo "--- $output"
ffprobe -v error -show_entries stream=codec_type,codec_name,width,height \
    -show_entries format=duration,size -of default=noprint_wrappers=1 "$output"
