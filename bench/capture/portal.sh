#!/bin/bash
# The portal path's CPU against the X11 path: the program's scripted recording
# (Kestrova --record) of the same moving full-screen client at one size and frame rate, once on a
# private Xvfb with PulseAudio (--capture x11) and once on the headless Wayland desktop of
# tests/support/servers/wayland_desktop.sh (--capture portal: screen-cast portal + PipeWire), each with a
# tone played into the system sound.
#
#   bench/capture/portal.sh [--seconds 20] [--fps 30]
#
# Uses $KESTROVA_BUILD_DIR (default build/): app/Kestrova and the test client
# tests/platform/portal/ks_moving_counter (ninja -C build portal_record_tests). Settings as the
# capture benchmark's cli recorder: encode level 0, frame quality 0, cursor on, system sound
# only, preview off. CPU over the steady middle (2 s after the recording started to 2 s before
# its end), as a share of one core: the recorder, and the display/sound side that works for it
# (X11: Xvfb + PulseAudio; Wayland: Sway + xdg-desktop-portal-wlr + PipeWire + WirePlumber +
# pipewire-pulse). A benchmark: prints figures, never fails on one.
set -u
seconds=20 fps=30
while [ $# -gt 0 ]; do
    case $1 in
    --seconds) seconds=$2; shift 2 ;;
    --fps) fps=$2; shift 2 ;;
    -h|--help) sed -n '2,16p' "$0"; exit 0 ;;
    *) echo "unknown option $1 (see --help)" >&2; exit 2 ;;
    esac
done
repo=$(cd "$(dirname "$0")/../.." && pwd)
build=${KESTROVA_BUILD_DIR:-build}
case $build in /*) ;; *) build=$repo/$build ;; esac
counter=$build/tests/platform/portal/ks_moving_counter
for f in "$build/app/Kestrova" "$counter"; do
    [ -x "$f" ] || { echo "missing $f: ninja -C $build portal_record_tests" >&2; exit 2; }
done

run=$(mktemp -d "${TMPDIR:-/tmp}/kestrova-portal-bench.XXXXXX")
xvfb_pid="" counter_pid="" tone_pid=""
cleanup() {
    local pid
    for pid in $tone_pid $counter_pid $xvfb_pid; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
    "$repo/tests/support/servers/pulseaudio.sh" stop "$run/pa" >/dev/null 2>&1
    "$repo/tests/support/servers/wayland_desktop.sh" stop "$run/wl" >/dev/null 2>&1
    rm -rf "$run"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
ticks=$(getconf CLK_TCK)

cpu_ticks() {  # pid...: utime + stime summed
    local pid total=0 t
    for pid in "$@"; do
        t=$(sed 's/^.*) //' "/proc/$pid/stat" 2>/dev/null | awk '{ print $12 + $13 }')
        total=$((total + ${t:-0}))
    done
    echo "$total"
}

write_settings() {  # data_home
    mkdir -p "$1/Kestrova"
    printf '[SettingWidget]\nfps=%s\nisMouse=true\ndelay=0\nformat=1\nframe_quality=0\nencode_level=0\n[ControlBar]\nisLive=false\nisPre=false\n[VoiceControl]\nisMic=false\nisSys=true\nsysValue=100\n' \
        "$fps" >"$1/Kestrova/Kestrova3.5.6.ini"
}

# Records with the environment set up by the caller; prints "recorder_core% side_core% frames".
measure() {  # name capture side_pids...
    local name=$1 capture=$2; shift 2
    local data=$run/data_$name out=$run/$name.mp4 pid a b sa sb ta tb
    write_settings "$data"
    XDG_DATA_HOME=$data LC_ALL=C.UTF-8 "$build/app/Kestrova" --record --capture "$capture" \
        --duration "$seconds" --fps "$fps" --output "$out" >"$run/$name.out" 2>"$run/$name.err" &
    pid=$!
    for _ in $(seq 600); do grep -q '^recording ' "$run/$name.out" && break; sleep 0.1; done
    sleep 2
    ta=$(date +%s.%N) a=$(cpu_ticks "$pid") sa=$(cpu_ticks "$@")
    sleep $((seconds - 4))
    tb=$(date +%s.%N) b=$(cpu_ticks "$pid") sb=$(cpu_ticks "$@")
    wait "$pid"
    local frames length
    frames=$(ffprobe -v error -select_streams v -count_packets -show_entries stream=nb_read_packets \
        -of csv=p=0 "$out" 2>/dev/null)
    length=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$out" 2>/dev/null)
    awk -v a="$a" -v b="$b" -v sa="$sa" -v sb="$sb" -v ta="$ta" -v tb="$tb" -v hz="$ticks" \
        -v n="$name" -v f="${frames:-0}" -v l="${length:-0}" \
        'BEGIN { printf "%-7s %10.1f %10.1f %8.1f %7d %7.1f\n", n, 100 * (b - a) / hz / (tb - ta),
                 100 * (sb - sa) / hz / (tb - ta), 100 * (b - a + sb - sa) / hz / (tb - ta), f, l }'
}

results=()
# --- X11 ---
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset +extension MIT-SHM \
    3>"$run/display" >"$run/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$run/display" ] && break; sleep 0.1; done
(
    export DISPLAY=:$(head -1 "$run/display") QT_QPA_PLATFORM=xcb
    eval "$("$repo/tests/support/servers/pulseaudio.sh" start "$run/pa" --no-mic | sed 's/^/export /')"
    "$counter" 128 96 >/dev/null 2>&1 & cp=$!
    sox -n -t raw -r 48000 -c 2 -e signed -b 16 - synth $((seconds + 30)) sine 440 vol 0.5 2>/dev/null |
        pacat --raw --device=rec --format=s16le --channels=2 --rate=48000 & tp=$!
    sleep 3
    measure x11 x11 "$xvfb_pid" "$(cat "$run/pa/pulse/pid")"
    kill "$cp" "$tp" 2>/dev/null; wait "$cp" 2>/dev/null
) >"$run/x11.result"
"$repo/tests/support/servers/pulseaudio.sh" stop "$run/pa" >/dev/null 2>&1
kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null; xvfb_pid=""

# --- Wayland, through the portal ---
(
    eval "$("$repo/tests/support/servers/wayland_desktop.sh" start "$run/wl" | sed 's/^/export /')" || exit 1
    unset DISPLAY
    export QT_QPA_PLATFORM=wayland
    "$counter" 128 96 >/dev/null 2>&1 & cp=$!
    sox -n -t raw -r 48000 -c 2 -e signed -b 16 - synth $((seconds + 30)) sine 440 vol 0.5 2>/dev/null |
        pacat --raw --device=rec --format=s16le --channels=2 --rate=48000 & tp=$!
    sleep 3
    side=""
    for part in sway xdpw xdp pipewire wireplumber pipewire-pulse; do side="$side $(cat "$run/wl/pids/$part")"; done
    # shellcheck disable=SC2086
    measure portal portal $side
    kill "$cp" "$tp" 2>/dev/null; wait "$cp" 2>/dev/null
) >"$run/portal.result"

echo "1920x1080 at $fps fps, $seconds s; CPU as % of one core over the steady middle"
printf '%-7s %10s %10s %8s %7s %7s\n' path recorder% desktop% total% frames movie_s
cat "$run/x11.result" "$run/portal.result"
echo "desktop% = X11: Xvfb + PulseAudio; portal: Sway + xdg-desktop-portal(-wlr) + PipeWire + WirePlumber + pipewire-pulse"
