#!/bin/bash
# Capture benchmark: Kestrova against SimpleScreenRecorder and the ffmpeg command line, recording
# the same moving screen content with system sound, one recorder at a time, in one run.
#
#   bench/capture/run.sh [--cases all|LIST] [--seconds 20] [--drift-seconds 300]
#                        [--recorders kestrova,gui,ssr,ffmpeg] [--keep DIR]
#
# Cases (LIST is comma-separated; "all" runs every one, in this order):
#   1080p30   1920x1080 at 30 fps to a file          720p30  1280x720 at 30 fps to a file
#   1080p60   1920x1080 at 60 fps to a file
#   live      1920x1080 at 30 fps streamed to a private nginx-rtmp (tests/support/servers/rtmp_start.sh)
#             at the live level the settings define, read back from nginx's record of the stream
#   drift     1080p30 to a file for --drift-seconds (default 300), for the A/V drift
#   overload  1080p30 to a file beside two CPU burners (sha256sum of /dev/zero), for overload
# Recorders:
#   kestrova  app/Kestrova --record --duration S --output F --area 0,0,W,H --fps N as a user runs
#             it from a script (settings in its INI file first, with the same frame rate, preview
#             off), stopping by itself;
#             in the live case --live rtmp://127.0.0.1:PORT/live --key NAME instead of --output
#             ("cli" is the same recorder)
#   gui       the program app/Kestrova as a user runs it: settings written into its INI file
#             first (the same levels, preview on, count-down 1 s), its window below the captured
#             area (where a second monitor would be), the area chosen with the "选区" button and a
#             double click on the remembered selection, started and stopped with the global hot
#             keys Ctrl+F1 / Ctrl+F3, then closed with its close button (file cases but drift)
#   ssr       SimpleScreenRecorder (Debian simplescreenrecorder): a generated --settingsfile,
#             --start-hidden --start-recording, "record-save" then "quit" on its standard input
#   ffmpeg    x11grab + pulse (draws the cursor too); stopped by SIGINT
#   bus       the plug-ins loaded by capture_kestrova, driven on the bus like the control bar;
#             stopped by SIGINT (not in the default list)
# Every recorder uses x264 with Kestrova's preset and tune ("zerolatency", profile baseline) and
# AAC. To a file: preset ultrafast, each at its default rate control (Kestrova frame quality 0,
# which leaves x264 at CRF 23; CRF 23 for SimpleScreenRecorder and ffmpeg), AAC 192 kbit/s. Live:
# Kestrova's live level (encode preset "faster", the settings' default 600 kbit/s at the
# "网络状况" level 0 = full size, a key frame every second, AAC 48 kbit/s); the peers get the same.
#
# Uses the build in $KESTROVA_BUILD_DIR (default build/, relative to the repository): the tools in
# bench/capture/ and the program and plug-ins in app/. Build them with
# `ninja -C <build> capture_bench`. Starts a private Xvfb (no TCP, display chosen by the server),
# a private PulseAudio (tests/support/servers/pulseaudio.sh: null sink "rec", system sound =
# "rec.monitor") and for the live case a private nginx-rtmp on a free loopback port, all under one
# temporary folder and stopped by PID on exit, whatever happens; the burners too.
#
# Per case capture_content draws a WxH window at (0, 0) with a frame-number barcode, a moving bar
# over a body that scrolls 6 px a frame and a flash per second (60 pictures a second), and plays a click into "rec" at each flash; each
# recorder records the area (0, 0, W, H), cursor on, system sound only. Both Kestrova programs get
# a screen taller than the capture, their window parked below the captured area.
# capture_analyze reads every file back. CPU is reported twice: over the recorder's whole life
# (start-up included), and over the steady middle of the recording (from 2 s after the recording
# started to 2 s before its end, sampled from /proc), which is the figure to compare between
# recorders. One table is printed at the end, with ratios against SimpleScreenRecorder; the
# figures and files stay in --keep DIR if given. A benchmark: it never fails on a figure.
# The Wayland path (screen-cast portal + PipeWire) against X11: bench/capture/portal.sh.
# The bursty microphone: bench/capture/microphone.sh.
# KESTROVA_BENCH_PEER_GOP=N gives the peers a key frame every N frames in the file cases
# (Kestrova's files have one every 100; x264's default, which the peers keep, is 250).
# KESTROVA_BENCH_WRAP="heaptrack -o FILE" (any command prefix) runs the command-line Kestrova
# under it, for a memory profile; its figures are then not comparable.
# KESTROVA_BENCH_PERF=1 in the environment also records a perf profile of each steady window
# (figures/<recorder>_<case>.perf, kept with --keep).
set -u

cases=all seconds=20 drift_seconds=300 recorders=kestrova,gui,ssr,ffmpeg keep=""
while [ $# -gt 0 ]; do
    case $1 in
    --cases) cases=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --drift-seconds) drift_seconds=$2; shift 2 ;;
    --recorders) recorders=$2; shift 2 ;;
    --keep) keep=$2; shift 2 ;;
    -h|--help) sed -n '2,56p' "$0"; exit 0 ;;
    *) echo "unknown option $1 (see --help)" >&2; exit 2 ;;
    esac
done
[ "$cases" = all ] && cases=1080p30,720p30,1080p60,live,drift,overload
recorders=${recorders//cli/kestrova}

# name -> "W H FPS MODE SECONDS BURNERS"
case_spec() {
    case $1 in
    1080p30) echo "1920 1080 30 file $seconds 0" ;;
    720p30) echo "1280 720 30 file $seconds 0" ;;
    1080p60) echo "1920 1080 60 file $seconds 0" ;;
    live) echo "1920 1080 30 live $seconds 0" ;;
    drift) echo "1920 1080 30 file $drift_seconds 0" ;;
    overload) echo "1920 1080 30 file $seconds 2" ;;
    *) return 1 ;;
    esac
}
for c in ${cases//,/ }; do
    case_spec "$c" >/dev/null || { echo "unknown case $c (see --help)" >&2; exit 2; }
done

repo=$(cd "$(dirname "$0")/../.." && pwd)
# The build (build, tools, app) and the rig's functions.
source "$repo/bench/capture/rig.sh"
for tool in capture_content capture_measure capture_analyze; do
    [ -x "$tools/$tool" ] || { echo "missing $tools/$tool: ninja -C $build capture_bench" >&2; exit 2; }
done
case ",$recorders," in
*,gui,*|*,kestrova,*)
    [ -x "$app/Kestrova" ] || { echo "missing $app/Kestrova: ninja -C $build capture_bench" >&2; exit 2; }
    command -v xdotool >/dev/null || { echo "the gui and kestrova recorders need xdotool" >&2; exit 2; } ;;
esac
case ",$recorders," in
*,ssr,*)
    command -v simplescreenrecorder >/dev/null ||
        { echo "the ssr recorder needs simplescreenrecorder (scripts/packages.txt)" >&2; exit 2; } ;;
esac

run=$(mktemp -d "${TMPDIR:-/tmp}/kestrova-capture.XXXXXX")
xvfb_pid="" content_pid="" measure_pid="" parker_pid="" burner_pids="" rtmp_dir=""
cleanup() {
    local pid
    # The recorder first (capture_measure's child), then what runs beside it.
    [ -n "$measure_pid" ] && for pid in $(pgrep -P "$measure_pid"); do kill "$pid" 2>/dev/null; done
    for pid in $parker_pid $measure_pid $content_pid $burner_pids; do
        kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    done
    [ -n "$rtmp_dir" ] && "$repo/tests/support/servers/rtmp_stop.sh" "$rtmp_dir"
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    "$repo/tests/support/servers/pulseaudio.sh" stop "$run/pa" >/dev/null 2>&1
    if [ -n "$keep" ]; then
        mkdir -p "$keep" && cp -r "$run"/out "$run"/figures "$run"/*.log "$keep"/ 2>/dev/null
    fi
    rm -rf "$run"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

rig_private_home
mkdir -p "$run/out" "$run/figures"

# The largest case decides the screen.
capture_w=0 capture_h=0
for c in ${cases//,/ }; do
    read -r w h _ <<<"$(case_spec "$c")"
    [ "$w" -gt "$capture_w" ] && capture_w=$w
    [ "$h" -gt "$capture_h" ] && capture_h=$h
done
# Kestrova's own window must not cover what it records: the programs get room below the
# captured area for it, at the size the window has on a 1920x1080 screen.
park_w=1152 park_h=720
screen_w=$capture_w screen_h=$capture_h
case ",$recorders," in
*,gui,*|*,kestrova,*)
    screen_h=$((capture_h + park_h + 40))
    [ "$screen_w" -lt "$park_w" ] && screen_w=$park_w ;;
esac

# The rig (X server, sound server, content) runs at nice -5, ahead of other work on this shared
# machine, so the content and its clock stay steady; the recorders run at normal priority.
rig="nice -n -5"
rig_start_xvfb "${screen_w}x${screen_h}" $rig || exit 1
display=$DISPLAY

eval "$($rig "$repo/tests/support/servers/pulseaudio.sh" start "$run/pa" | sed 's/^/export /')"
[ -n "${PULSE_SERVER:-}" ] || { echo "PulseAudio did not start" >&2; exit 1; }
echo "display $display (${screen_w}x${screen_h}), sound server $PULSE_SERVER," \
     "cases $cases, recorders $recorders, ${seconds}s per recording (drift ${drift_seconds}s)," \
     "load average $(cut -d' ' -f1-3 /proc/loadavg)"
ticks=$(getconf CLK_TCK)
cores=$(nproc)

now() { date +%s.%N; }

# CPU time in clock ticks of a process and all its threads (utime + stime of /proc/PID/stat).
cpu_ticks() {
    [ -r "/proc/$1/stat" ] || { echo -1; return; }
    sed 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'
}

# The recorder capture_measure started (its only child), once it exists.
recorder_pid() {
    local child=""
    for _ in $(seq 100); do
        child=$(pgrep -P "$measure_pid" | head -1)
        [ -n "$child" ] && break
        sleep 0.05
    done
    echo "$child"
}

# Waits until FILE holds a line matching PATTERN, at most LIMIT seconds; false on time-out.
wait_for_line() {  # file pattern limit
    local end=$(( $(date +%s) + $3 ))
    while [ "$(date +%s)" -lt "$end" ]; do
        grep -q "$2" "$1" 2>/dev/null && return 0
        sleep 0.05
    done
    return 1
}

# "<thread id> <name> <ticks>" for every thread of PID.
thread_ticks() {
    local stat
    for stat in /proc/"$1"/task/*/stat; do
        # The main thread (the GUI thread of the program) is named "main" whatever its name.
        sed -E 's/^([0-9]+) \((.*)\) [A-Z] (([^ ]+ ){10})([0-9]+) ([0-9]+).*/\1 \2 \5 \6/' "$stat" \
            2>/dev/null | awk -v pid="$1" '{ n = $NF + $(NF - 1); $NF = ""; $(NF - 1) = "";
                                             if ($1 == pid) $2 = "main"; print $0 n }'
    done
}

# The CPU share of PID over the steady middle of a recording that starts now: from 2 s in to
# 2 s before its end, as key=value lines in REPORT, with each thread's share of one core.
steady_cpu() {  # pid report
    local span a b ta tb
    span=$(awk -v s="$secs" 'BEGIN { print (s > 6 ? s - 4 : s / 2) }')
    sleep 2
    ta=$(now) a=$(cpu_ticks "$1")
    thread_ticks "$1" >"$2.threads0"
    if [ -n "${KESTROVA_BENCH_PERF:-}" ] && command -v perf >/dev/null; then
        # A call-graph profile of the same window, for finding where the time goes; its own
        # cost is counted in the figures of this run, so compare figures from runs without it.
        perf record -q -g -p "$1" -o "$run/figures/$(basename "$2" .steady).perf" \
            -- sleep "$span" >/dev/null 2>&1
    else
        sleep "$span"
    fi
    tb=$(now) b=$(cpu_ticks "$1")
    thread_ticks "$1" >"$2.threads1"
    if [ "$a" -ge 0 ] && [ "$b" -ge "$a" ]; then
        awk -v a="$a" -v b="$b" -v ta="$ta" -v tb="$tb" -v hz="$ticks" -v n="$cores" \
            'BEGIN { printf "steady_cpu_share=%.4f\nsteady_cpu_s=%.2f\nsteady_wall_s=%.2f\n",
                     (b - a) / hz / ((tb - ta) * n), (b - a) / hz, tb - ta }' >"$2"
        # Threads by their name (the same name summed), busiest first.
        awk -v hz="$ticks" -v t="$(awk -v a="$ta" -v b="$tb" 'BEGIN { print b - a }')" '
            FNR == NR { start[$1] = $NF; next }
            { name = $2; for (i = 3; i < NF; ++i) name = name "_" $i
              used[name] += $NF - start[$1] }
            END { for (k in used) if (used[k] > 0)
                      printf "thread=%s %.1f%%\n", k, 100 * used[k] / hz / t }' \
            "$2.threads0" "$2.threads1" | sort -t' ' -k2 -rn >>"$2"
    else
        echo "steady_cpu_share=" >"$2"
    fi
    rm -f "$2.threads0" "$2.threads1"
}

# Per recording (set by the case loop): case_name w h fps mode secs, and tag=<recorder>_<case>.
# A file recording goes to $run/out/<tag>.mp4; a stream to rtmp://127.0.0.1:$rtmp_port/live/<tag>,
# whose record nginx keeps (fetched into $run/out/<tag>.flv after the recorder ends).

record_bus() {
    if [ ! -f "$app/kestrova/KSEncode.so" ] || [ ! -x "$tools/capture_kestrova" ]; then
        echo "note=KSEncode.so not built in $app" >"$run/figures/$tag.measure"
        return
    fi
    if [ "$mode" = live ]; then
        echo "note=bus records files only" >"$run/figures/$tag.measure"
        return
    fi
    "$tools/capture_measure" --stop-after "$stop_after" --report "$run/figures/$tag.measure" \
        -- "$tools/capture_kestrova" --app "$app" --out-dir "$run/out" --file-name "$tag" \
        --rect "0,0,$w,$h" --fps "$fps" --level 0 --quality 0 --mouse 1 \
        >"$run/figures/$tag.driver" 2>"$run/$tag.log" &
    measure_pid=$!
    local pid; pid=$(recorder_pid)
    wait_for_line "$run/figures/$tag.driver" '^started_s=' 30 &&
        steady_cpu "$pid" "$run/figures/$tag.steady"
    wait "$measure_pid"; measure_pid=""
}

# The x264 and AAC settings every recorder gets, as ffmpeg options (see the header).
x264_options() {
    if [ "$mode" = live ]; then
        echo "-preset faster -tune zerolatency -profile:v baseline -b:v ${live_kbps}k -g $fps" \
             "-c:a aac -b:a 48k"
    else
        echo "-preset ultrafast -tune zerolatency -profile:v baseline -crf 23 -c:a aac -b:a 192k" \
             ${KESTROVA_BENCH_PEER_GOP:+-g $KESTROVA_BENCH_PEER_GOP}
    fi
}

# The settings the live level of Kestrova's INI holds (the settings panel's defaults).
live_kbps=600

record_ffmpeg() {
    local out=$run/out/$tag.mp4
    [ "$mode" = live ] && out="-f flv $live_url/$tag"
    # shellcheck disable=SC2046,SC2086
    "$tools/capture_measure" --stop-after "$stop_after" --report "$run/figures/$tag.measure" \
        -- ffmpeg -hide_banner -nostdin -loglevel warning -y \
        -f x11grab -framerate "$fps" -video_size "${w}x$h" -i "$display+0,0" \
        -f pulse -i rec.monitor \
        -c:v libx264 -pix_fmt yuv420p $(x264_options) $out \
        >/dev/null 2>"$run/$tag.log" &
    measure_pid=$!
    local pid; pid=$(recorder_pid)
    sleep 1  # ffmpeg opens both inputs and records within about a second
    steady_cpu "$pid" "$run/figures/$tag.steady"
    wait "$measure_pid"; measure_pid=""
}

# SimpleScreenRecorder's settings file. Its "h264" codec choice ignores custom options (a tune
# given there is not applied), so x264 is chosen as the "other" codec, whose options carry the
# preset, tune, profile and rate control; the frame skipping it allows by default stays on.
write_ssr_settings() {  # file output
    local container=mp4 options="crf=23,preset=ultrafast,tune=zerolatency,profile=baseline"
    options+=${KESTROVA_BENCH_PEER_GOP:+,g=$KESTROVA_BENCH_PEER_GOP}
    local audio_kbps=192
    if [ "$mode" = live ]; then
        container=other options="preset=faster,tune=zerolatency,profile=baseline,g=$fps"
        audio_kbps=48
    fi
    cat >"$1" <<CONF
[input]
audio_backend=pulseaudio
audio_enabled=true
audio_pulseaudio_source=rec.monitor
video_area=fixed
video_area_follow_fullscreen=false
video_x=0
video_y=0
video_w=$w
video_h=$h
video_frame_rate=$fps
video_record_cursor=true
video_scale=false

[output]
file=$2
add_timestamp=false
separate_files=false
container=$container
container_av=flv
video_codec=other
video_codec_av=libx264
video_kbit_rate=$live_kbps
video_options="$options"
video_allow_frame_skipping=true
audio_codec=aac
audio_kbit_rate=$audio_kbps

[welcome]
skip_page=true
CONF
}

record_ssr() {
    local out=$run/out/$tag.mp4 commands=$run/$tag.stdin pid started
    [ "$mode" = live ] && out=$live_url/$tag
    write_ssr_settings "$run/$tag.ssr.conf" "$out"
    mkfifo "$commands"
    # Open for reading and writing, so neither end waits for the other; closed after "quit".
    exec 4<>"$commands"
    # The stop comes on its standard input; the signal only ends a run that hangs.
    "$tools/capture_measure" --stop-after $((secs + 120)) --report "$run/figures/$tag.measure" \
        -- simplescreenrecorder --settingsfile="$run/$tag.ssr.conf" --no-systray \
        --start-hidden --start-recording <"$commands" >"$run/$tag.log" 2>&1 &
    measure_pid=$!
    pid=$(recorder_pid)
    if wait_for_line "$run/$tag.log" 'Started input' 60; then
        started=$(now)
        steady_cpu "$pid" "$run/figures/$tag.steady"
        sleep "$(awk -v t="$started" -v n="$(now)" -v s="$secs" \
            'BEGIN { d = t + s - n; print (d > 0 ? d : 0) }')"
    fi
    echo record-save >&4
    wait_for_line "$run/$tag.log" 'Stopped output' 60
    echo quit >&4
    wait "$measure_pid"; measure_pid=""
    exec 4>&-
    rm -f "$commands"
}

# --- The Kestrova program: gui and cli ---
# Both show the Chinese texts of the code, whatever this machine's locale: the clicks below are
# placed for that layout.
kestrova_locale="LC_ALL=C.UTF-8 LANGUAGE=zh_CN"

# Its settings file, written before it starts as the settings panel would have saved it: the
# levels at index 0, the frame rate, the live settings at the panel's defaults, cursor on,
# system sound only, 1 s count-down.
write_settings() {  # data_home out_dir preview(true|false)
    mkdir -p "$1/Kestrova"
    cat >"$1/Kestrova/Kestrova3.5.6.ini" <<INI
[SettingWidget]
fps=$fps
bitrate=$live_kbps
highquality=false
destlevel=0
isMouse=true
delay=1
dir=$2
format=1
frame_quality=0
encode_level=0
[ControlBar]
isLive=false
isPre=$3
[VoiceControl]
isMic=false
isSys=true
sysValue=100
INI
}

# The X id of Kestrova's main window while it is visible, else empty.
main_window() {
    xdotool search --onlyvisible --name '^Kestrova$' 2>/dev/null | head -1
}

window_geometry() {  # id -> X= Y= WIDTH= HEIGHT= lines for eval
    xdotool getwindowgeometry --shell "$1" 2>/dev/null | grep -E '^(X|Y|WIDTH|HEIGHT)='
}

# Keeps the main window below the captured area at the size it has on a 1920x1080 screen:
# looks often until the window is there, then once a second (a window the program shows again
# comes back where it was). Runs until killed.
park_window() {
    local interval=0.05 id X Y WIDTH HEIGHT
    while :; do
        id=$(main_window)
        if [ -n "$id" ]; then
            X=0 Y=0 WIDTH=0 HEIGHT=0
            eval "$(window_geometry "$id")"
            if [ "$Y" -lt "$capture_h" ] || [ "$WIDTH" -ne "$park_w" ]; then
                xdotool windowsize "$id" "$park_w" "$park_h" \
                    windowmove "$id" 0 $((capture_h + 20)) 2>/dev/null
            fi
            interval=1
        fi
        sleep "$interval"
    done
}

start_parker() { park_window & parker_pid=$!; }
stop_parker() {
    [ -n "$parker_pid" ] && kill "$parker_pid" 2>/dev/null && wait "$parker_pid" 2>/dev/null
    parker_pid=""
}

# Prints the main window's id once it is parked below the captured area (at most 60 s).
wait_parked() {
    local id X Y WIDTH HEIGHT
    for _ in $(seq 600); do
        id=$(main_window)
        if [ -n "$id" ]; then
            X=0 Y=0 WIDTH=0 HEIGHT=0
            eval "$(window_geometry "$id")"
            [ "$Y" -ge "$capture_h" ] && [ "$WIDTH" -eq "$park_w" ] && { echo "$id"; return 0; }
        fi
        sleep 0.1
    done
    return 1
}

click_at() {  # x y [clicks]
    xdotool mousemove --sync "$1" "$2" click --repeat "${3:-1}" --delay 120 1
}

# What Kestrova says of the recording's frames, as key=value lines in FILE: the counts of its
# summary line at the stop (captured, encoded, skipped, repeated, audio blocks lost; "-" when it
# printed no such line) and whether it warned of an overloaded encoder. Read from its log files
# under its data folder (the program's log folder is there) and from its standard error.
kestrova_text() {  # data_folder stderr
    find "$1" -type f -name '*.log' -exec cat {} + 2>/dev/null
    cat "$2" 2>/dev/null
}
kestrova_counts() {  # data_folder stderr file
    local line word n
    line=$(kestrova_text "$1" "$2" | grep -i 'captured' | grep -i 'skipped' | tail -1)
    for word in captured encoded skipped repeated lost; do
        n=$(grep -oiE "$word[^0-9,;]{0,12}[0-9]+" <<<"$line" | head -1 | grep -oE '[0-9]+$')
        [ -z "$n" ] && n=$(grep -oiE "[0-9]+ $word" <<<"$line" | head -1 | grep -oE '^[0-9]+')
        echo "$word=${n:--}"
    done >"$3"
    # Paths are left out: the recording's own name may hold the word.
    if kestrova_text "$1" "$2" | sed -E 's#[^ ]*/[^ ]*##g' | grep -qi 'overload'; then
        echo "overload_warning=yes" >>"$3"
    else
        echo "overload_warning=no" >>"$3"
    fi
}

record_kestrova() {
    local data=$run/home/$tag pid target
    write_settings "$data" "$run/out" false
    target=(--output "$run/out/$tag.mp4")
    [ "$mode" = live ] && target=(--live "$live_url" --key "$tag")
    start_parker
    # It stops by itself; the signal only ends a run that hangs past its own watchdog.
    env $kestrova_locale XDG_DATA_HOME="$data" \
        "$tools/capture_measure" --stop-after $((secs + 120)) --report "$run/figures/$tag.measure" \
        -- ${KESTROVA_BENCH_WRAP:-} "$app/Kestrova" --record --duration "$secs" "${target[@]}" \
        --area "0,0,$w,$h" --fps "$fps" >"$run/figures/$tag.stdout" 2>"$run/$tag.log" &
    measure_pid=$!
    pid=$(recorder_pid)
    # "recording N s to F ..." is printed as the start button is pressed.
    wait_for_line "$run/figures/$tag.stdout" '^recording ' 60 &&
        steady_cpu "$pid" "$run/figures/$tag.steady"
    wait "$measure_pid"; measure_pid=""
    stop_parker
    kestrova_counts "$data" "$run/$tag.log" "$run/figures/$tag.kestrova"
}

# Where "选区" (the control bar's fourth button) sits in the parked window (1152x720, Chinese
# texts), from its top-left corner: below the title bar, the menu bar and the toolbar's margin.
gui_area_button_x=183 gui_area_button_y=138

record_gui() {
    if [ "$mode" = live ] || [ "$case_name" = drift ]; then
        echo "note=gui runs in the file cases but drift" >"$run/figures/$tag.measure"
        return
    fi
    local data=$run/home/$tag out=$run/out/$tag pid id started file waited=0
    local X Y WIDTH HEIGHT
    mkdir -p "$out"
    write_settings "$data" "$out" true
    # The area selection opens on the remembered rectangle: the captured area.
    printf '[AreaItem]\nSelectRect=@Rect(0 0 %d %d)\n' "$w" "$h" \
        >>"$data/Kestrova/Kestrova3.5.6.ini"
    start_parker
    # Stopped and closed as a user does; the signal only ends a run that hangs.
    env $kestrova_locale XDG_DATA_HOME="$data" \
        "$tools/capture_measure" --stop-after $((secs + 300)) --report "$run/figures/$tag.measure" \
        -- "$app/Kestrova" \
        >"$run/figures/$tag.stdout" 2>"$run/$tag.log" &
    measure_pid=$!
    pid=$(recorder_pid)
    if ! id=$(wait_parked); then
        echo "gui: the main window did not appear" >>"$run/$tag.log"
        kill "$pid" 2>/dev/null
        wait "$measure_pid"; measure_pid=""
        stop_parker
        return
    fi
    sleep 3  # the plug-ins settle (the bar chooses the full screen 100 ms after its start)
    X=0 Y=0 WIDTH=0 HEIGHT=0
    eval "$(window_geometry "$id")"
    click_at $((X + gui_area_button_x)) $((Y + gui_area_button_y))
    sleep 2  # the selector opens on a snapshot of the desktop after 150 ms
    click_at $((w / 2)) $((h / 2)) 2
    sleep 2
    xdotool key ctrl+F1
    sleep 1  # the count-down
    started=$(now)
    steady_cpu "$pid" "$run/figures/$tag.steady"
    # What the screen showed (the parked window with its preview), taken after the CPU samples.
    [ -n "$keep" ] && ffmpeg -v error -f x11grab -video_size "${screen_w}x${screen_h}" \
        -i "$display+0,0" -frames:v 1 "$run/figures/$tag.png" 2>/dev/null
    sleep "$(awk -v t="$started" -v n="$(now)" -v s="$secs" \
        'BEGIN { d = t + s - n; print (d > 0 ? d : 0) }')"
    xdotool key ctrl+F3  # the stop returns once the file's trailer is written
    sleep 2
    eval "$(window_geometry "$id")"
    # The close button: top right of the title bar (5 px shadow, 38 px bar, 32 px buttons).
    click_at $((X + WIDTH - 26)) $((Y + 24))
    while kill -0 "$pid" 2>/dev/null && [ "$waited" -lt 600 ]; do
        sleep 0.1
        waited=$((waited + 1))
    done
    if kill -0 "$pid" 2>/dev/null; then
        echo "gui: the program did not end after its close button; killed" >>"$run/$tag.log"
        kill -9 "$pid"
    fi
    wait "$measure_pid"; measure_pid=""
    stop_parker
    # The program names the file itself; the analysis looks for it under the recorder's name.
    file=$(ls -t "$out"/*.mp4 2>/dev/null | head -1)
    [ -n "$file" ] && mv "$file" "$run/out/$tag.mp4"
    kestrova_counts "$data" "$run/$tag.log" "$run/figures/$tag.kestrova"
}

# A private nginx-rtmp on a free loopback port for the live case; sets live_url.
start_rtmp() {
    local port
    rtmp_dir=$run/rtmp
    for _ in 1 2 3 4 5; do
        port=$((20000 + RANDOM % 40000))
        (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && continue
        "$repo/tests/support/servers/rtmp_start.sh" "$port" "$rtmp_dir" >/dev/null 2>"$run/rtmp.err" &&
            { live_url=rtmp://127.0.0.1:$port/live; return 0; }
    done
    echo "nginx-rtmp did not start (see $run/rtmp.err)" >&2
    live_url=""
    return 1
}
stop_rtmp() {
    [ -n "$rtmp_dir" ] && "$repo/tests/support/servers/rtmp_stop.sh" "$rtmp_dir"
    rtmp_dir=""
}

# nginx's record of the stream published as TAG, once nginx has closed it, into $run/out.
fetch_stream() {
    local file
    sleep 2
    file=$(ls -t "$rtmp_dir"/rec/"$tag"*.flv 2>/dev/null | head -1)
    [ -n "$file" ] && cp "$file" "$run/out/$tag.flv"
}

# Busy loops at normal priority, one per core the overload takes away.
start_burners() {  # count
    local i
    for i in $(seq "$1"); do
        sha256sum /dev/zero >/dev/null 2>&1 &
        burner_pids="$burner_pids $!"
    done
}
stop_burners() {
    local pid
    for pid in $burner_pids; do
        kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    done
    burner_pids=""
}

for case_name in ${cases//,/ }; do
    read -r w h fps mode secs burners <<<"$(case_spec "$case_name")"
    stop_after=$(awk -v s="$secs" 'BEGIN { print s + 1 }')
    $rig "$tools/capture_content" --width "$w" --height "$h" --log "$run/content_$case_name.log" \
        --sink rec --scroll 6 2>"$run/content_$case_name.err" &
    content_pid=$!
    sleep 5  # the click stream's clock settles (its first seconds can stall) and the window is up
    if [ "$mode" = live ] && ! start_rtmp; then
        for recorder in ${recorders//,/ }; do
            echo "note=no RTMP server" >"$run/figures/${recorder}_$case_name.measure"
        done
    else
        start_burners "$burners"
        for recorder in ${recorders//,/ }; do
            tag=${recorder}_$case_name
            echo "recording $recorder $case_name (${w}x$h, $fps fps, $mode, ${secs}s," \
                 "load average $(cut -d' ' -f1 /proc/loadavg)) ..."
            "record_$recorder"
            [ "$mode" = live ] && fetch_stream
            for file in "$run/out/$tag.mp4" "$run/out/$tag.flv"; do
                [ -s "$file" ] && "$tools/capture_analyze" --file "$file" \
                    --log "$run/content_$case_name.log" >"$run/figures/$tag.analysis" 2>&1
            done
            sleep 1
        done
        stop_burners
        stop_rtmp
    fi
    kill "$content_pid" 2>/dev/null
    wait "$content_pid" 2>/dev/null
    content_pid=""
done
echo "load average at the end $(cut -d' ' -f1-3 /proc/loadavg)"

# One table from the key=value files.
field() {  # file key
    [ -f "$1" ] && sed -n "s/^$2=//p" "$1" | head -1
}
percent() { awk -v c="$1" 'BEGIN { if (c == "") print "-"; else printf "%.1f", c * 100 }'; }
# Kestrova's frame counts from its log: captured/encoded/skipped/repeated/lost, or "-".
counts() {  # file
    local out="" word v
    [ -f "$1" ] || { echo "-"; return; }
    for word in captured encoded skipped repeated lost; do
        v=$(field "$1" "$word")
        out="$out/${v:--}"
    done
    out=${out#/}
    [ "$out" = "-/-/-/-/-" ] && out="-"
    [ "$(field "$1" overload_warning)" = yes ] && out="$out (warned)"
    echo "$out"
}
printf '\n%-9s %-9s %6s %6s %6s %7s %6s %15s %9s %6s %5s %4s %6s %6s %6s %7s %s\n' \
    recorder case dist/s cpu% life% peakMB Mbit/s av_ms±sd drift/min out_s asked to span_s rt \
    life_s pairs frames
for case_name in ${cases//,/ }; do
    read -r w h fps mode secs burners <<<"$(case_spec "$case_name")"
    for recorder in ${recorders//,/ }; do
        tag=${recorder}_$case_name
        m=$run/figures/$tag.measure a=$run/figures/$tag.analysis st=$run/figures/$tag.steady
        note=$(field "$m" note)
        if [ -n "$note" ] || [ ! -f "$a" ] || [ -n "$(field "$a" error)" ]; then
            # The recorder's last word says why (Kestrova's own lines start with its name).
            [ -z "$note" ] && note="no usable file$( [ -f "$a" ] && echo ": $(field "$a" error)") (exit $(field "$m" exit)): $(
                { grep '^Kestrova:' "$run/$tag.log" || cat "$run/$tag.log"; } 2>/dev/null | tail -1 | cut -c1-90)"
            printf '%-9s %-9s %s\n' "$recorder" "$case_name" "$note"
            continue
        fi
        frames=""
        case $recorder in kestrova|gui) frames=$(counts "$run/figures/$tag.kestrova") ;; esac
        printf '%-9s %-9s %6.2f %6s %6s %7.1f %6.2f %8.1f±%-6.1f %9.1f %6.2f %5s %4s %6.2f %6.3f %6.2f %3s/%-3s %s\n' \
            "$recorder" "$case_name" "$(field "$a" distinct_fps)" \
            "$(percent "$(field "$st" steady_cpu_share)")" "$(percent "$(field "$m" cpu_share)")" \
            "$(awk -v k="$(field "$m" peak_rss_kb)" 'BEGIN { print k / 1024 }')" \
            "$(field "$a" video_mbps)" "$(field "$a" av_ms)" "$(field "$a" av_sd_ms)" \
            "$(field "$a" drift_ms_per_min)" "$(field "$a" video_s)" "$secs" "$mode" \
            "$(field "$a" content_s)" "$(field "$a" realtime)" "$(field "$m" wall_s)" \
            "$(field "$a" matched)" "$(field "$a" flashes)" "$frames"
    done
    # Ratios: each recorder against SimpleScreenRecorder, and what the window and preview cost.
    ssr_cpu=$(field "$run/figures/ssr_$case_name.steady" steady_cpu_share)
    ssr_rss=$(field "$run/figures/ssr_$case_name.measure" peak_rss_kb)
    for recorder in ${recorders//,/ }; do
        [ "$recorder" = ssr ] && continue
        c=$(field "$run/figures/${recorder}_$case_name.steady" steady_cpu_share)
        r=$(field "$run/figures/${recorder}_$case_name.measure" peak_rss_kb)
        [ -n "$c" ] && [ -n "$r" ] && [ -n "$ssr_cpu" ] && [ -n "$ssr_rss" ] &&
            awk -v c="$c" -v s="$ssr_cpu" -v r="$r" -v sr="$ssr_rss" -v n="$recorder" \
                -v k="$case_name" 'BEGIN { if (s > 0 && sr > 0)
                    printf "%s: %s / ssr  CPU %.2f  RSS %.2f\n", k, n, c / s, r / sr }'
    done
    g=$(field "$run/figures/gui_$case_name.steady" steady_cpu_share)
    o=$(field "$run/figures/kestrova_$case_name.steady" steady_cpu_share)
    [ -n "$o" ] && [ -n "$g" ] && awk -v g="$g" -v o="$o" -v k="$case_name" \
        'BEGIN { if (o > 0) printf "%s: gui / kestrova (command line)  CPU %.2f\n", k, g / o }'
done
cat <<'EOF'

dist/s    distinct barcode numbers per second of video     peakMB  peak resident memory
cpu%      CPU of the recorder process over the steady middle of the recording, share of all
          cores: compare recorders with this
life%     the same over the recorder's whole life, start-up and finish included
Mbit/s    video packet bytes per second of video timeline
av_ms     click minus flash in the file (sound late +)     drift/min  slope of av over the run
out_s     video timeline length                            asked  seconds asked for
to        file, or live (read back from nginx's record)    span_s real time between the first
rt        out timeline / span (1: true to the wall clock)         and last frame recorded
life_s    recorder start to its exit                       pairs  matched clicks / flashes seen
frames    Kestrova's summary at the stop (captured/encoded/skipped/repeated/audio blocks lost),
          "-" when its log has none; "(warned)": its log warned of an overloaded encoder
EOF
