#!/bin/bash
# Capture benchmark: Kestrova against the ffmpeg command line, recording the same screen content
# with system sound, one recorder at a time, in one run.
#
#   bench/capture/run.sh [--seconds 20] [--sizes 1920x1080,1280x720] [--fps 30]
#                        [--recorders kestrova,gui,cli,ffmpeg] [--keep DIR]
#
# Uses the build in $KESTROVA_BUILD_DIR (default build/, relative to the repository): the tools in
# bench/capture/ and the program and plug-ins in app/. Build them with
# `ninja -C <build> capture_bench`. Starts a private Xvfb (no TCP, display chosen by the server)
# and a private PulseAudio (tests/support/servers/pulseaudio.sh: null sink "rec", system sound =
# "rec.monitor"), both under one temporary folder and stopped by PID on exit, whatever happens.
#
# Per size WxH: capture_content draws a WxH window at (0, 0) with a frame-number barcode and a
# flash per second, and plays a click into "rec" at each flash; then each recorder records the
# area (0, 0, W, H) at --fps for --seconds, encode level ultrafast, cursor on, system sound only:
#   kestrova  the plug-ins loaded by capture_kestrova, driven on the bus like the control bar;
#             stopped by SIGINT from capture_measure (encode level 0, frame quality 0)
#   gui       the program app/Kestrova as a user runs it: settings written into its INI file
#             first (the same levels, preview on, count-down 1 s), its window below the captured
#             area (where a second monitor would be), the area chosen with the "选区" button and a
#             double click on the remembered selection, started and stopped with the global hot
#             keys Ctrl+F1 / Ctrl+F3, then closed with its close button (largest size only)
#   cli       app/Kestrova --record --duration S --output F --area 0,0,W,H --fps N (same INI
#             levels, preview off), which stops and exits by itself
#   ffmpeg    x11grab + pulse, libx264 ultrafast/zerolatency, yuv420p, AAC (draws the cursor too);
#             stopped by SIGINT
# Both Kestrova programs get a screen taller than the largest size, their window parked below
# the captured area. capture_analyze reads every file back. CPU is reported twice: over the
# recorder's whole life (start-up included), and over the steady middle of the recording (from 2 s
# after the recording started to 2 s before its end, sampled from /proc), which is the figure
# to compare between recorders. One table is printed at the end; the figures and files stay in
# --keep DIR if given. A benchmark: it never fails on a figure.
# The Wayland path (screen-cast portal + PipeWire) against X11: bench/capture/portal.sh.
# KESTROVA_BENCH_PERF=1 in the environment also records a perf profile of each steady window
# (figures/<recorder>_<size>.perf, kept with --keep).
set -u

seconds=20 sizes=1920x1080,1280x720 fps=30 recorders=kestrova,ffmpeg keep=""
while [ $# -gt 0 ]; do
    case $1 in
    --seconds) seconds=$2; shift 2 ;;
    --sizes) sizes=$2; shift 2 ;;
    --fps) fps=$2; shift 2 ;;
    --recorders) recorders=$2; shift 2 ;;
    --keep) keep=$2; shift 2 ;;
    -h|--help) sed -n '2,36p' "$0"; exit 0 ;;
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
case ",$recorders," in
*,gui,*|*,cli,*)
    [ -x "$app/Kestrova" ] || { echo "missing $app/Kestrova: ninja -C $build capture_bench" >&2; exit 2; }
    command -v xdotool >/dev/null || { echo "the gui and cli recorders need xdotool" >&2; exit 2; } ;;
esac

run=$(mktemp -d "${TMPDIR:-/tmp}/kestrova-capture.XXXXXX")
xvfb_pid="" content_pid="" measure_pid="" parker_pid=""
cleanup() {
    local pid
    for pid in $parker_pid $measure_pid $content_pid; do
        kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    done
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    "$repo/tests/support/servers/pulseaudio.sh" stop "$run/pa" >/dev/null 2>&1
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

# The largest size decides the captured area.
capture_w=0 capture_h=0
for size in ${sizes//,/ }; do
    w=${size%x*} h=${size#*x}
    [ "$w" -gt "$capture_w" ] && capture_w=$w
    [ "$h" -gt "$capture_h" ] && capture_h=$h
done
# Kestrova's own window must not cover what it records: the programs get room below the
# captured area for it, at the size the window has on a 1920x1080 screen.
park_w=1152 park_h=720
screen_w=$capture_w screen_h=$capture_h
case ",$recorders," in
*,gui,*|*,cli,*)
    screen_h=$((capture_h + park_h + 40))
    [ "$screen_w" -lt "$park_w" ] && screen_w=$park_w ;;
esac

# The rig (X server, sound server, content) runs at nice -5, ahead of other work on this shared
# machine, so the content and its clock stay steady; the recorders run at normal priority.
rig="nice -n -5"
# -displayfd: the server picks a free display itself and tells us, so parallel runs never clash.
$rig Xvfb -displayfd 3 -screen 0 "${screen_w}x${screen_h}x24" -nolisten tcp -noreset \
    +extension MIT-SHM 3>"$run/display" >"$run/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$run/display" ] && break; sleep 0.1; done
[ -s "$run/display" ] || { echo "Xvfb did not start (see $run/xvfb.log)" >&2; exit 1; }
display=:$(head -1 "$run/display")
export DISPLAY=$display

eval "$($rig "$repo/tests/support/servers/pulseaudio.sh" start "$run/pa" | sed 's/^/export /')"
[ -n "${PULSE_SERVER:-}" ] || { echo "PulseAudio did not start" >&2; exit 1; }
echo "display $display (${screen_w}x${screen_h}), sound server $PULSE_SERVER," \
     "${seconds}s per recording, $fps fps"

stop_after=$(awk -v s="$seconds" 'BEGIN { print s + 1 }')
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
    span=$(awk -v s="$seconds" 'BEGIN { print (s > 6 ? s - 4 : s / 2) }')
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

record_kestrova() {  # size w h
    if [ ! -f "$app/kestrova/KSEncode.so" ] || [ ! -x "$tools/capture_kestrova" ]; then
        echo "note=KSEncode.so not built in $app" > "$run/figures/kestrova_$1.measure"
        return
    fi
    "$tools/capture_measure" --stop-after "$stop_after" --report "$run/figures/kestrova_$1.measure" \
        -- "$tools/capture_kestrova" --app "$app" --out-dir "$run/out" --file-name "kestrova_$1" \
        --rect "0,0,$2,$3" --fps "$fps" --level 0 --quality 0 --mouse 1 \
        >"$run/figures/kestrova_$1.driver" 2>"$run/kestrova_$1.log" &
    measure_pid=$!
    local pid; pid=$(recorder_pid)
    wait_for_line "$run/figures/kestrova_$1.driver" '^started_s=' 30 &&
        steady_cpu "$pid" "$run/figures/kestrova_$1.steady"
    wait "$measure_pid"; measure_pid=""
}

record_ffmpeg() {  # size w h
    "$tools/capture_measure" --stop-after "$stop_after" --report "$run/figures/ffmpeg_$1.measure" \
        -- ffmpeg -hide_banner -nostdin -loglevel warning -y \
        -f x11grab -framerate "$fps" -video_size "$1" -i "$display+0,0" \
        -f pulse -i rec.monitor \
        -c:v libx264 -preset ultrafast -tune zerolatency -pix_fmt yuv420p -c:a aac \
        "$run/out/ffmpeg_$1.mp4" >/dev/null 2>"$run/ffmpeg_$1.log" &
    measure_pid=$!
    local pid; pid=$(recorder_pid)
    sleep 1  # ffmpeg opens both inputs and records within about a second
    steady_cpu "$pid" "$run/figures/ffmpeg_$1.steady"
    wait "$measure_pid"; measure_pid=""
}

# --- The Kestrova program: gui and cli ---
# Both show the Chinese texts of the code, whatever this machine's locale: the clicks below are
# placed for that layout.
kestrova_locale="LC_ALL=C.UTF-8 LANGUAGE=zh_CN"

# Its settings file, written before it starts as the settings panel would have saved it: the
# driver's levels (index 0), the frame rate, cursor on, system sound only, 1 s count-down.
write_settings() {  # data_home out_dir preview(true|false)
    mkdir -p "$1/Kestrova"
    cat >"$1/Kestrova/Kestrova3.5.6.ini" <<INI
[SettingWidget]
fps=$fps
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

record_cli() {  # size w h
    local data=$run/home/cli_$1 pid
    write_settings "$data" "$run/out" false
    start_parker
    # It stops by itself; the signal only ends a run that hangs past its own watchdog.
    env $kestrova_locale XDG_DATA_HOME="$data" \
        "$tools/capture_measure" --stop-after $((seconds + 120)) --report "$run/figures/cli_$1.measure" \
        -- "$app/Kestrova" --record --duration "$seconds" --output "$run/out/cli_$1.mp4" \
        --area "0,0,$2,$3" --fps "$fps" >"$run/figures/cli_$1.stdout" 2>"$run/cli_$1.log" &
    measure_pid=$!
    pid=$(recorder_pid)
    # "recording N s to F ..." is printed as the start button is pressed.
    wait_for_line "$run/figures/cli_$1.stdout" '^recording ' 60 &&
        steady_cpu "$pid" "$run/figures/cli_$1.steady"
    wait "$measure_pid"; measure_pid=""
    stop_parker
}

# Where "选区" (the control bar's fourth button) sits in the parked window (1152x720, Chinese
# texts), from its top-left corner: below the title bar, the menu bar and the toolbar's margin.
gui_area_button_x=183 gui_area_button_y=138

record_gui() {  # size w h
    if [ "$2" -ne "$capture_w" ] || [ "$3" -ne "$capture_h" ]; then
        echo "note=gui records the largest size only (${capture_w}x${capture_h})" \
            >"$run/figures/gui_$1.measure"
        return
    fi
    local data=$run/home/gui_$1 out=$run/out/gui_$1 pid id started file waited=0
    local X Y WIDTH HEIGHT
    mkdir -p "$out"
    write_settings "$data" "$out" true
    # The area selection opens on the remembered rectangle: the captured area.
    printf '[AreaItem]\nSelectRect=@Rect(0 0 %d %d)\n' "$2" "$3" \
        >>"$data/Kestrova/Kestrova3.5.6.ini"
    start_parker
    # Stopped and closed as a user does; the signal only ends a run that hangs.
    env $kestrova_locale XDG_DATA_HOME="$data" \
        "$tools/capture_measure" --stop-after $((seconds + 300)) --report "$run/figures/gui_$1.measure" \
        -- "$app/Kestrova" \
        >"$run/figures/gui_$1.stdout" 2>"$run/gui_$1.log" &
    measure_pid=$!
    pid=$(recorder_pid)
    if ! id=$(wait_parked); then
        echo "gui: the main window did not appear" >>"$run/gui_$1.log"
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
    click_at $(($2 / 2)) $(($3 / 2)) 2
    sleep 2
    xdotool key ctrl+F1
    sleep 1  # the count-down
    started=$(now)
    steady_cpu "$pid" "$run/figures/gui_$1.steady"
    # What the screen showed (the parked window with its preview), taken after the CPU samples.
    [ -n "$keep" ] && ffmpeg -v error -f x11grab -video_size "${screen_w}x${screen_h}" \
        -i "$display+0,0" -frames:v 1 "$run/figures/gui_$1.png" 2>/dev/null
    sleep "$(awk -v t="$started" -v n="$(now)" -v s="$seconds" \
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
        echo "gui: the program did not end after its close button; killed" >>"$run/gui_$1.log"
        kill -9 "$pid"
    fi
    wait "$measure_pid"; measure_pid=""
    stop_parker
    # The program names the file itself; the analysis looks for it under the recorder's name.
    file=$(ls -t "$out"/*.mp4 2>/dev/null | head -1)
    [ -n "$file" ] && mv "$file" "$run/out/gui_$1.mp4"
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
percent() { awk -v c="$1" 'BEGIN { if (c == "") print "-"; else printf "%.1f", c * 100 }'; }
printf '\n%-9s %-9s %7s %6s %6s %8s %7s %7s %7s %7s %6s %15s %9s %7s\n' \
    recorder size dist/s frames cpu% rec_cpu% peakMB out_s wall_s span_s rt av_ms±sd drift/min pairs
for size in ${sizes//,/ }; do
    for recorder in ${recorders//,/ }; do
        m=$run/figures/${recorder}_$size.measure a=$run/figures/${recorder}_$size.analysis
        st=$run/figures/${recorder}_$size.steady
        note=$(field "$m" note)
        if [ -n "$note" ] || [ ! -f "$a" ] || [ -n "$(field "$a" error)" ]; then
            printf '%-9s %-9s %s\n' "$recorder" "$size" \
                "${note:-no usable file$( [ -f "$a" ] && echo ": $(field "$a" error)")} (exit $(field "$m" exit))"
            continue
        fi
        # The programs are not stopped by a signal: their wall time is their whole life.
        wall=$(field "$m" signal_s)
        case $wall in -*|"") wall=$(field "$m" wall_s) ;; esac
        printf '%-9s %-9s %7.2f %6s %6s %8s %7.1f %7.2f %7.2f %7.2f %6.3f %8.1f±%-6.1f %9.1f %3s/%-3s\n' \
            "$recorder" "$size" "$(field "$a" distinct_fps)" "$(field "$a" frames)" \
            "$(percent "$(field "$m" cpu_share)")" "$(percent "$(field "$st" steady_cpu_share)")" \
            "$(awk -v k="$(field "$m" peak_rss_kb)" 'BEGIN { print k / 1024 }')" \
            "$(field "$a" video_s)" "$wall" "$(field "$a" content_s)" \
            "$(field "$a" realtime)" "$(field "$a" av_ms)" "$(field "$a" av_sd_ms)" \
            "$(field "$a" drift_ms_per_min)" "$(field "$a" matched)" "$(field "$a" flashes)"
    done
    # What the program's window and preview cost over recordings without them.
    g=$(field "$run/figures/gui_$size.steady" steady_cpu_share)
    for other in cli kestrova; do
        o=$(field "$run/figures/${other}_$size.steady" steady_cpu_share)
        [ -n "$o" ] && [ -n "$g" ] && awk -v g="$g" -v o="$o" -v n="$other" -v s="$size" \
            'BEGIN { if (o > 0) printf "%s: rec_cpu gui / %s = %.2f\n", s, n, g / o }'
    done
done
cat <<'EOF'

dist/s    distinct barcode numbers per second of video    peakMB  peak resident memory
cpu%      (user+sys) / (life x cores) of the recorder process, start-up included
rec_cpu%  the same over the steady middle of the recording only: compare recorders with this
out_s     video timeline length                           span_s  real time between the first
wall_s    recorder start to stop signal (gui, cli: to          and last frame drawn
          the program's exit)                             rt      out timeline / content span
av_ms     click minus flash in the file                   drift/min  slope of av over the run
pairs     matched clicks / flashes seen
EOF
