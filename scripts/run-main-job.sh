#!/usr/bin/env bash
# Runs Kestrova's main job from the build tree. Without a display it starts a private Xvfb for
# the run and stops it afterwards, so the same command works on a headless machine.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${KESTROVA_BUILD_DIR:-$root/build}
app=$build/app/Kestrova

source "$here/lib/xvfb.sh"
if [ -z "${DISPLAY:-}" ]; then
    xvfb_start
    trap xvfb_stop EXIT
fi

# The host starts, loads its core plug-ins, sets up the configuration and the log, and reports
# what it loaded.
"$app" --list-modules
