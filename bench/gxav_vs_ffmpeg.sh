#!/bin/sh
# Runs the GXAV-against-ffmpeg benchmark from an existing build (builds nothing).
#   bench/gxav_vs_ffmpeg.sh [--seconds N] [--rss-seconds S] [--out DIR] [--keep]
# The build folder is $KESTROVA_BUILD_DIR, or build/ beside this folder.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${KESTROVA_BUILD_DIR:-$(dirname "$here")/build}
exe="$build/bench/gxav_vs_ffmpeg_bench"
if [ ! -x "$exe" ]; then
    echo "gxav_vs_ffmpeg.sh: $exe not found; build the target gxav_vs_ffmpeg_bench first" >&2
    exit 1
fi
exec "$exe" "$@"
