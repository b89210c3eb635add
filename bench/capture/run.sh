#!/bin/bash
# Capture benchmark: Kestrova against the ffmpeg command line, recording the same screen content
# with system sound, one recorder at a time, in one run.
#
#   bench/capture/run.sh [--seconds 20] [--sizes 1920x1080,1280x720] [--fps 30]
#                        [--recorders kestrova,ffmpeg] [--keep DIR]
#
# Uses the build in $KESTROVA_BUILD_DIR (default build/, relative to the repository): the tools in
# bench/capture/ and the plug-ins in app/. Build them with `ninja -C <build> capture_bench`.
# Starts a private Xvfb (1920x1080x24, no TCP, display chosen by the server) and a private
# PulseAudio (tests/servers/pulseaudio.sh: null sink "rec", system sound = "rec.monitor"), both
# under one temporary folder and stopped by PID on exit, whatever happens.
#
# Per size WxH: capture_content draws a WxH window at (0, 0) with a frame-number barcode and a
# flash per second, and plays a click into "rec" at each flash; then each recorder records the
# area (0, 0, W, H) at --fps for --seconds plus one second of start-up allowance, stopped by
# SIGINT from capture_measure, encode level ultrafast (Kestrova: encode level 0, frame quality
# 0, cursor on; ffmpeg: x11grab + pulse, libx264 ultrafast/zerolatency, yuv420p, AAC; x11grab
# draws the cursor too). capture_analyze reads every file back. One table is printed at the end;
# the figures and files stay in --keep DIR if given. A benchmark: it never fails on a figure.
set -u

seconds=20 sizes=1920x1080,1280x720 fps=30 recorders=kestrova,ffmpeg keep=""
while [ $# -gt 0 ]; do
    case $1 in
    --seconds) seconds=$2; shift 2 ;;
    --sizes) sizes=$2; shift 2 ;;
    --fps) fps=$2; shift 2 ;;
    --recorders) recorders=$2; shift 2 ;;
    --keep) keep=$2; shift 2 ;;
    -h|--help) sed -n '2,22p' "$0"; exit 0 ;;
    *) echo "unknown option $1 (see --help)" >&2; exit 2 ;;
    esac
done

repo=$(cd "$(dirname "$0")/../.." && pwd)
build=${KESTROVA_BUILD_DIR:-build}
case $build in /*) ;; *) build=$repo/$build ;; esac
tools=$build/bench/capture
app=$build/app
for tool in capture_content capture_measure capture_analyze; do
    [ -x "$tools/$tool" ] || { echo "missing $tools/$tool: ninja -C $build capture_bench" >&2; exit 2; }
done

run=$(mktemp -d "${TMPDIR:-/tmp}/kestrova-capture.XXXXXX")
xvfb_pid="" content_pid=""
cleanup() {
    [ -n "$content_pid" ] && kill "$content_pid" 2>/dev/null && wait "$content_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    "$repo/tests/servers/pulseaudio.sh" stop "$run/pa" >/dev/null 2>&1
    if [ -n "$keep" ]; then
        mkdir -p "$keep" && cp -r "$run"/out "$run"/figures "$run"/*.log "$keep"/ 2>/dev/null
    fi
    rm -rf "$run"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

mkdir -m 700 -p "$run/xdg" && mkdir -p "$run/out" "$run/figures" "$run/home"
export XDG_RUNTIME_DIR=$run/xdg HOME=$run/home XDG_DATA_HOME=$run/home/data \
       XDG_CONFIG_HOME=$run/home/config XDG_CACHE_HOME=$run/home/cache

# The largest size decides the screen.
screen_w=0 screen_h=0
for size in ${sizes//,/ }; do
    w=${size%x*} h=${size#*x}
    [ "$w" -gt "$screen_w" ] && screen_w=$w
    [ "$h" -gt "$screen_h" ] && screen_h=$h
done

# The rig (X server, sound server, content) runs at nice -5, ahead of other work on this shared
# machine, so the content and its clock stay steady; both recorders run at normal priority.
rig="nice -n -5"
# -displayfd: the server picks a free display itself and tells us, so parallel runs never clash.
$rig Xvfb -displayfd 3 -screen 0 "${screen_w}x${screen_h}x24" -nolisten tcp -noreset \
    +extension MIT-SHM 3>"$run/display" >"$run/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$run/display" ] && break; sleep 0.1; done
[ -s "$run/display" ] || { echo "Xvfb did not start (see $run/xvfb.log)" >&2; exit 1; }
display=:$(head -1 "$run/display")
export DISPLAY=$display

eval "$($rig "$repo/tests/servers/pulseaudio.sh" start "$run/pa" | sed 's/^/export /')"
[ -n "${PULSE_SERVER:-}" ] || { echo "PulseAudio did not start" >&2; exit 1; }
echo "display $display, sound server $PULSE_SERVER, ${seconds}s per recording, $fps fps"

stop_after=$(awk -v s="$seconds" 'BEGIN { print s + 1 }')

record_kestrova() {  # size w h
    if [ ! -f "$app/kestrova/KSEncode.so" ] || [ ! -x "$tools/capture_kestrova" ]; then
        echo "note=KSEncode.so not built in $app" > "$run/figures/kestrova_$1.measure"
        return
    fi
    "$tools/capture_measure" --stop-after "$stop_after" --report "$run/figures/kestrova_$1.measure" \
        -- "$tools/capture_kestrova" --app "$app" --out-dir "$run/out" --file-name "kestrova_$1" \
        --rect "0,0,$2,$3" --fps "$fps" --level 0 --quality 0 --mouse 1 \
        >"$run/figures/kestrova_$1.driver" 2>"$run/kestrova_$1.log"
}

record_ffmpeg() {  # size w h
    "$tools/capture_measure" --stop-after "$stop_after" --report "$run/figures/ffmpeg_$1.measure" \
        -- ffmpeg -hide_banner -nostdin -loglevel warning -y \
        -f x11grab -framerate "$fps" -video_size "$1" -i "$display+0,0" \
        -f pulse -i rec.monitor \
        -c:v libx264 -preset ultrafast -tune zerolatency -pix_fmt yuv420p -c:a aac \
        "$run/out/ffmpeg_$1.mp4" >/dev/null 2>"$run/ffmpeg_$1.log"
}

for size in ${sizes//,/ }; do
    w=${size%x*} h=${size#*x}
    $rig "$tools/capture_content" --width "$w" --height "$h" --log "$run/content_$size.log" \
        --sink rec 2>"$run/content_$size.err" &
    content_pid=$!
    sleep 5  # the click stream's clock settles (its first seconds can stall) and the window is up
    for recorder in ${recorders//,/ }; do
        echo "recording $recorder $size ..."
        "record_$recorder" "$size" "$w" "$h"
        file=$run/out/${recorder}_$size.mp4
        if [ -s "$file" ]; then
            "$tools/capture_analyze" --file "$file" --log "$run/content_$size.log" \
                >"$run/figures/${recorder}_$size.analysis" 2>&1
        fi
        sleep 1
    done
    kill "$content_pid" 2>/dev/null
    wait "$content_pid" 2>/dev/null
    content_pid=""
done

# One table from the key=value files.
field() {  # file key
    [ -f "$1" ] && sed -n "s/^$2=//p" "$1" | head -1
}
printf '\n%-9s %-9s %7s %6s %7s %8s %7s %7s %7s %6s %15s %9s %7s\n' \
    recorder size dist/s frames cpu% peakMB out_s wall_s span_s rt av_ms±sd drift/min pairs
for size in ${sizes//,/ }; do
    for recorder in ${recorders//,/ }; do
        m=$run/figures/${recorder}_$size.measure a=$run/figures/${recorder}_$size.analysis
        note=$(field "$m" note)
        if [ -n "$note" ] || [ ! -f "$a" ] || [ -n "$(field "$a" error)" ]; then
            printf '%-9s %-9s %s\n' "$recorder" "$size" \
                "${note:-no usable file$( [ -f "$a" ] && echo ": $(field "$a" error)")} (exit $(field "$m" exit))"
            continue
        fi
        printf '%-9s %-9s %7.2f %6s %7.1f %8.1f %7.2f %7.2f %7.2f %6.3f %8.1f±%-6.1f %9.1f %3s/%-3s\n' \
            "$recorder" "$size" "$(field "$a" distinct_fps)" "$(field "$a" frames)" \
            "$(awk -v c="$(field "$m" cpu_share)" 'BEGIN { print c * 100 }')" \
            "$(awk -v k="$(field "$m" peak_rss_kb)" 'BEGIN { print k / 1024 }')" \
            "$(field "$a" video_s)" "$(field "$m" signal_s)" "$(field "$a" content_s)" \
            "$(field "$a" realtime)" "$(field "$a" av_ms)" "$(field "$a" av_sd_ms)" \
            "$(field "$a" drift_ms_per_min)" "$(field "$a" matched)" "$(field "$a" flashes)"
    done
done
cat <<'EOF'

dist/s  distinct barcode numbers per second of video      cpu%    (user+sys)/(life x cores)
peakMB  peak resident memory of the recorder process      out_s   video timeline length
wall_s  recorder start to stop signal (incl. start-up)    span_s  real time between first and last frame drawn
rt      out timeline / content span (1 = real time)       av_ms   click minus flash in the file
drift/min  slope of av over the run                       pairs   matched clicks / flashes seen
EOF
