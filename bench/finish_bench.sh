#!/bin/sh
# The cost at stop of making an ordinary MP4 of a one-hour recording (see finish_bench.cpp).
#   bench/finish_bench.sh [build folder] [minutes]
set -eu
build=${1:-build}
minutes=${2:-60}
work=$(mktemp -d "${TMPDIR:-/tmp}/finish-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
# Ten seconds of a 1080p, 10 fps picture at 2 Mbit/s with 192 kbit/s AAC: a busy screen.
ffmpeg -v error -f lavfi -i testsrc2=size=1920x1080:rate=10 -f lavfi -i sine=frequency=440 \
    -t 10 -c:v libx264 -preset ultrafast -b:v 2M -g 100 -c:a aac -b:a 192k "$work/seed.mp4"
"$build/bench/finish_bench" "$work/seed.mp4" "$minutes" "$work"
