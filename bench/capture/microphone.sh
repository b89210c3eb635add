#!/bin/bash
# Microphone benchmark: Kestrova's command line recording with the microphone and the system sound
# on, where the default source is PulseAudio's module-sine-source, which delivers in bursts of
# about two seconds (as Bluetooth and USB microphones and large PipeWire quanta do).
#
#   bench/capture/microphone.sh [--runs 48000:8,48000:60,8000:8,44100:8,96000:8] [--keep DIR]
#
# Each run RATE:SECONDS makes a sine source of RATE Hz (880 Hz tone) the default source, plays a
# steady 300 Hz tone into the default sink "rec" (the system sound, "rec.monitor"), and runs
#   app/Kestrova --record --duration SECONDS --output F --area 0,0,640,480 --fps 30
# with the microphone and the system sound on at 100 % (settings in its INI file first, encode
# level 0, frame quality 0, preview off). It prints per run: the exit status, the program's life,
# the video and audio length of the file against the length asked for, and in how many whole
# seconds of the file each source is audible (RMS of the sound through a narrow band-pass at its
# tone above -50 dBFS, from ffmpeg's astats over one-second windows).
# Uses the build in $KESTROVA_BUILD_DIR (default build/; `ninja -C <build> capture_bench`), a
# private Xvfb and PulseAudio (tests/support/servers/pulseaudio.sh) under one temporary folder,
# everything stopped by PID on exit. A benchmark: it never fails on a figure.
set -u

runs=48000:8,48000:60,8000:8,44100:8,96000:8 keep=""
while [ $# -gt 0 ]; do
    case $1 in
    --runs) runs=$2; shift 2 ;;
    --keep) keep=$2; shift 2 ;;
    -h|--help) sed -n '2,18p' "$0"; exit 0 ;;
    *) echo "unknown option $1 (see --help)" >&2; exit 2 ;;
    esac
done

repo=$(cd "$(dirname "$0")/../.." && pwd)
# The build (build, tools, app) and the rig's functions.
source "$repo/bench/capture/rig.sh"
for program in "$tools/capture_measure" "$app/Kestrova"; do
    [ -x "$program" ] || { echo "missing $program: ninja -C $build capture_bench" >&2; exit 2; }
done
for command in sox pacat pactl ffmpeg ffprobe; do
    command -v "$command" >/dev/null || { echo "missing $command" >&2; exit 2; }
done

run=$(mktemp -d "${TMPDIR:-/tmp}/kestrova-microphone.XXXXXX")
xvfb_pid="" tone_pid="" player_pid="" measure_pid=""
cleanup() {
    local pid
    [ -n "$measure_pid" ] && for pid in $(pgrep -P "$measure_pid"); do kill "$pid" 2>/dev/null; done
    for pid in $measure_pid $player_pid $tone_pid; do
        kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    done
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    "$repo/tests/support/servers/pulseaudio.sh" stop "$run/pa" >/dev/null 2>&1
    if [ -n "$keep" ]; then
        mkdir -p "$keep" && cp -r "$run"/out "$run"/logs "$keep"/ 2>/dev/null
    fi
    rm -rf "$run"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

rig_private_home
mkdir -p "$run/out" "$run/logs"
# Room below the recorded area for the program's window.
rig_start_xvfb 1280x1024 || exit 1

eval "$("$repo/tests/support/servers/pulseaudio.sh" start "$run/pa" --sine 880 | sed 's/^/export /')"
[ -n "${PULSE_SERVER:-}" ] || { echo "PulseAudio did not start" >&2; exit 1; }

# The system sound: a steady 300 Hz tone into "rec" for as long as the benchmark runs.
mkfifo "$run/tone"
sox -q -n -r 48000 -c 2 -b 16 -e signed-integer -t raw - synth 86400 sine 300 vol 0.5 \
    >"$run/tone" 2>/dev/null &
tone_pid=$!
pacat --playback --raw --device=rec --format=s16le --channels=2 --rate=48000 \
    --latency-msec=50 <"$run/tone" >/dev/null 2>&1 &
player_pid=$!
echo "display $DISPLAY, sound server $PULSE_SERVER, load average $(cut -d' ' -f1-3 /proc/loadavg)"

write_settings() {  # data_home
    mkdir -p "$1/Kestrova"
    cat >"$1/Kestrova/Kestrova3.5.6.ini" <<INI
[SettingWidget]
fps=30
isMouse=true
delay=1
dir=$run/out
format=1
frame_quality=0
encode_level=0
[ControlBar]
isLive=false
isPre=false
[VoiceControl]
isMic=true
isSys=true
micValue=100
sysValue=100
INI
}

# Whole seconds of FILE's sound in which the tone at HZ stands above -50 dBFS, as "N/M" (the
# other tone, 1.5 octaves away, stays below -70 dBFS through the two band-passes).
audible_seconds() {  # file hz
    local rate
    rate=$(ffprobe -v error -select_streams a:0 -show_entries stream=sample_rate -of csv=p=0 "$1")
    [ -n "$rate" ] || { echo "-"; return; }
    ffmpeg -hide_banner -nostdin -v error -i "$1" -map 0:a:0 -af \
        "pan=mono|c0=0.5*c0+0.5*c1,bandpass=f=$2:width_type=q:w=20,bandpass=f=$2:width_type=q:w=20,asetnsamples=n=$rate:p=0,astats=metadata=1:reset=1,ametadata=print:key=lavfi.astats.Overall.RMS_level:file=-" \
        -f null - 2>/dev/null |
        awk -F= '/RMS_level/ { ++n; if ($2 != "-inf" && $2 + 0 > -50) ++loud }
                 END { printf "%d/%d\n", loud, n }'
}

stream_seconds() {  # file type
    ffprobe -v error -select_streams "$2:0" -show_entries stream=duration -of csv=p=0 "$1" |
        awk '{ printf "%.2f", $1 }'
}

results=$run/results
for spec in ${runs//,/ }; do
    rate=${spec%:*} seconds=${spec#*:}
    tag=mic_${rate}_$seconds
    source=mic$rate
    pactl load-module module-sine-source source_name="$source" rate="$rate" frequency=880 >/dev/null
    pactl set-default-source "$source"
    data=$run/home/$tag logs=$run/logs/$tag
    mkdir -p "$logs"
    write_settings "$data"
    echo "recording $seconds s, microphone at $rate Hz (load average $(cut -d' ' -f1 /proc/loadavg)) ..."
    env LC_ALL=C.UTF-8 LANGUAGE=zh_CN XDG_DATA_HOME="$data" \
        "$tools/capture_measure" --stop-after $((seconds + 120)) --report "$logs/measure" \
        -- "$app/Kestrova" --record --duration "$seconds" --output "$run/out/$tag.mp4" \
        --area 0,0,640,480 --fps 30 >"$logs/stdout" 2>"$logs/stderr" &
    measure_pid=$!
    wait "$measure_pid"; measure_pid=""
    # The program's own log (under its data folder) beside what it printed.
    find "$data" -type f -name '*.log' -exec cp {} "$logs/" \; 2>/dev/null
    file=$run/out/$tag.mp4
    status=$(sed -n 's/^exit=//p' "$logs/measure") life=$(sed -n 's/^wall_s=//p' "$logs/measure")
    if [ -s "$file" ]; then
        video=$(stream_seconds "$file" v) audio=$(stream_seconds "$file" a)
        printf '%6s %5s %4s %7.2f %7s %7s %7s %8s %8s %s\n' "$rate" "$seconds" "$status" "$life" \
            "$video" "$audio" \
            "$(awk -v v="$video" -v s="$seconds" 'BEGIN { printf "%+.1f", (v - s) / s * 100 }')" \
            "$(audible_seconds "$file" 880)" "$(audible_seconds "$file" 300)" \
            "$( [ "$status" != 0 ] && tail -1 "$logs/stderr" | sed -E "s|[^ ]*/[^ ]*|F|g" | cut -c1-100)" >>"$results"
    else
        printf '%6s %5s %4s %7.2f  no file: %s\n' "$rate" "$seconds" "$status" "$life" \
            "$(tail -1 "$logs/stderr")" >>"$results"
    fi
    pactl set-default-source mic
    pactl unload-module "$(pactl list short modules | awk -v s="source_name=$source" \
        '$0 ~ s { print $1 }')" 2>/dev/null
done

echo
printf '%6s %5s %4s %7s %7s %7s %7s %8s %8s\n' mic_Hz asked exit life_s video_s audio_s \
    video% mic_s sys_s
cat "$results"
cat <<'EOF'

mic_Hz   the default source's rate (a module-sine-source, 880 Hz)
asked    --duration; exit: the program's exit status; life_s: its start to its exit
video_s audio_s   the file's stream lengths; video%: video length against the length asked
mic_s sys_s       one-second windows of the file in which the microphone's tone / the system
                  sound's 300 Hz tone is above -50 dBFS, of all windows (the last one may be
                  shorter); after them, when the program failed, its last line
EOF
