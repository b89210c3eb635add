#!/usr/bin/env bash
# A private headless Wayland desktop for tests, everything under one folder:
# Sway (headless back end, pixman renderer, one 1920×1080 output "HEADLESS-1"), a private session
# D-Bus, PipeWire + WirePlumber + pipewire-pulse (a null sink "rec" as the default sink, so
# "rec.monitor" is the system sound; a microphone "mic" fed by whatever plays into the null sink
# "micsink"), the permission store, xdg-desktop-portal-wlr and xdg-desktop-portal (ScreenCast).
#
#   wayland_desktop.sh start DIR [--chooser]
#       Starts it (about a second) and prints the environment a client needs, one KEY=VALUE per
#       line (use: eval "$(wayland_desktop.sh start DIR | sed 's/^/export /')"). The portal picks
#       the one output without asking, unless --chooser: then every screen-cast session that
#       has no valid restore token "asks the user", i.e. runs DIR/chooser.sh, which appends a
#       line to DIR/prompts and answers what DIR/chooser-answer says: the output's name
#       ("HEADLESS-1", the default) grants, "cancel" cancels the dialog.
#       Exits non-zero, with everything it started stopped again, when a part does not come up.
#   wayland_desktop.sh stop DIR
#       Stops what was started in DIR by the recorded PIDs, in reverse order.
#
# The screen-cast portal sends frames only while something on the screen changes: a test keeps a
# moving client on screen. Pitfalls handled here: Sway refuses to run as root (it runs in a user
# namespace then); xdg-desktop-portal-wlr 0.7.0 refuses every session without a GPU unless
# xdpw-shm-shim.c is preloaded into it (test desktop only); the stock session bus would activate
# the document portal (a FUSE mount) behind our back, so this bus activates nothing.
set -u

usage() { echo "usage: $0 start DIR [--no-portal] | stop DIR" >&2; exit 2; }
[ $# -ge 2 ] || usage
command=$1 dir=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
# The readiness checks read the tools' English output.
export LC_ALL=C.UTF-8
unset LANGUAGE
parts_in_start_order="dbus sway pipewire wireplumber pipewire-pulse tick-rec tick-micsink permission-store xdpw xdp"

env_for() {
    echo "XDG_RUNTIME_DIR=$1/run"
    echo "XDG_SESSION_TYPE=wayland"
    echo "XDG_CURRENT_DESKTOP=sway"
    echo "DBUS_SESSION_BUS_ADDRESS=unix:path=$1/bus"
    echo "WAYLAND_DISPLAY=$(cat "$1/wayland-display" 2>/dev/null)"
    echo "SWAYSOCK=$1/run/sway.sock"
    echo "PULSE_SERVER=unix:$1/run/pulse/native"
}

# A zombie (reaped late when PID 1 is slow) counts as gone.
alive() { local s; s=$(ps -o stat= -p "$1" 2>/dev/null); [ -n "$s" ] && [ "${s:0:1}" != Z ]; }

stop_all() {
    local d=$1 parts="" n p
    for n in $parts_in_start_order; do parts="$n $parts"; done
    for n in $parts; do
        [ -f "$d/pids/$n" ] || continue
        p=$(cat "$d/pids/$n"); rm -f "$d/pids/$n"
        alive "$p" || continue
        kill -TERM "$p" 2>/dev/null
        for _ in $(seq 60); do alive "$p" || break; sleep 0.05; done
        alive "$p" && kill -KILL "$p" 2>/dev/null
    done
    rm -rf "$d/run"
}

case $command in
start)
    chooser=0
    while [ $# -gt 0 ]; do
        case $1 in
        --chooser) chooser=1; shift ;;
        *) usage ;;
        esac
    done
    mkdir -p "$dir" && dir=$(cd "$dir" && pwd) || exit 1
    mkdir -p "$dir/pids" "$dir/logs" "$dir/config" "$dir/data" "$dir/state" "$dir/cache" &&
        mkdir -m 700 -p "$dir/run" || exit 1
    export XDG_RUNTIME_DIR=$dir/run XDG_CONFIG_HOME=$dir/config XDG_DATA_HOME=$dir/data \
           XDG_STATE_HOME=$dir/state XDG_CACHE_HOME=$dir/cache \
           XDG_CURRENT_DESKTOP=sway XDG_SESSION_TYPE=wayland \
           DBUS_SESSION_BUS_ADDRESS=unix:path=$dir/bus SWAYSOCK=$dir/run/sway.sock \
           PULSE_SERVER=unix:$dir/run/pulse/native
    unset DISPLAY WAYLAND_DISPLAY PULSE_RUNTIME_PATH PULSE_CLIENTCONFIG PIPEWIRE_REMOTE

    fail() { echo "wayland_desktop: $1 did not start; see $dir/logs" >&2; stop_all "$dir"; exit 1; }
    wait_for() {  # wait_for WHAT COMMAND...: up to 10 s
        local what=$1; shift
        for _ in $(seq 200); do "$@" >/dev/null 2>&1 && return 0; sleep 0.05; done
        fail "$what"
    }
    has_name() {
        dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
            org.freedesktop.DBus.NameHasOwner "string:$1" | grep -q true
    }
    started() { echo "$2" > "$dir/pids/$1"; }

    cat > "$dir/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$dir/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
    cat > "$dir/sway.conf" <<CONF
xwayland disable
output HEADLESS-1 resolution 1920x1080 position 0 0 bg #204060 solid_color
default_border none
CONF
    if [ "$chooser" -eq 1 ]; then
        echo HEADLESS-1 > "$dir/chooser-answer"
        cat > "$dir/chooser.sh" <<CHOOSER
#!/bin/sh
echo asked >> "$dir/prompts"
answer=\$(cat "$dir/chooser-answer")
[ "\$answer" = cancel ] && exit 1
echo "\$answer"
CHOOSER
        chmod +x "$dir/chooser.sh"
        printf '[screencast]\nmax_fps=30\nchooser_type=simple\nchooser_cmd=%s\n' \
            "$dir/chooser.sh" > "$dir/xdpw.conf"
    else
        printf '[screencast]\noutput_name=HEADLESS-1\nmax_fps=30\nchooser_type=none\n' \
            > "$dir/xdpw.conf"
    fi
    cc -shared -fPIC -O2 -o "$dir/xdpw-shm-shim.so" "$here/wayland/xdpw-shm-shim.c" -ldl ||
        fail "the xdpw shim build"

    dbus-daemon --config-file="$dir/bus.conf" --fork --print-pid > "$dir/pids/dbus" 2> "$dir/logs/dbus.log" ||
        fail "dbus-daemon"
    as_user=()
    [ "$(id -u)" -eq 0 ] && as_user=(unshare --user --map-user=65534 --map-group=65534 --)
    WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
        "${as_user[@]}" sway -c "$dir/sway.conf" > "$dir/logs/sway.log" 2>&1 &
    started sway $!
    wait_for sway sh -c 'swaymsg -t get_outputs | grep -q "\"width\": 1920"'
    for s in "$dir"/run/wayland-*; do
        case $s in *.lock) ;; *) basename "$s" > "$dir/wayland-display"; break ;; esac
    done
    [ -s "$dir/wayland-display" ] || fail "sway's Wayland socket"
    export WAYLAND_DISPLAY=$(cat "$dir/wayland-display")

    pipewire > "$dir/logs/pipewire.log" 2>&1 &
    started pipewire $!
    wait_for pipewire test -S "$dir/run/pipewire-0"
    wireplumber > "$dir/logs/wireplumber.log" 2>&1 &
    started wireplumber $!
    pipewire-pulse > "$dir/logs/pipewire-pulse.log" 2>&1 &
    started pipewire-pulse $!
    wait_for wireplumber sh -c 'pw-cli ls Client | grep -q "application.name = \"WirePlumber\""'
    wait_for pipewire-pulse pactl info
    # No sound card here: a null sink is the system's output, its monitor the system sound.
    # The microphone is the monitor of a second null sink, remapped into a source (Qt offers no
    # monitors as inputs).
    { pactl load-module module-null-sink sink_name=rec channels=2 rate=48000 &&
      pactl set-default-sink rec &&
      pactl load-module module-null-sink sink_name=micsink channels=2 rate=48000 &&
      pactl load-module module-remap-source source_name=mic master=micsink.monitor &&
      pactl set-default-source mic; } > /dev/null 2>&1 || fail "the null sinks"
    wait_for "the default sink" sh -c '[ "$(pactl get-default-sink)" = rec ]'
    # An idle sink is suspended and its monitor starts late; a silent stream keeps each one
    # running as a sound card's would.
    for sink in rec micsink; do
        pacat --playback --raw --device=$sink --format=s16le --channels=2 --rate=48000 \
            --latency-msec=20 < /dev/zero > /dev/null 2>&1 &
        started tick-$sink $!
    done

    /usr/libexec/xdg-permission-store > "$dir/logs/permission-store.log" 2>&1 &
        started permission-store $!
        wait_for permission-store has_name org.freedesktop.impl.portal.PermissionStore
        LD_PRELOAD=$dir/xdpw-shm-shim.so /usr/libexec/xdg-desktop-portal-wlr -c "$dir/xdpw.conf" \
            -l INFO > "$dir/logs/xdpw.log" 2>&1 &
        started xdpw $!
        wait_for xdg-desktop-portal-wlr has_name org.freedesktop.impl.portal.desktop.wlr
        /usr/libexec/xdg-desktop-portal -v > "$dir/logs/xdp.log" 2>&1 &
        started xdp $!
        wait_for xdg-desktop-portal sh -c 'dbus-send --session --print-reply \
            --dest=org.freedesktop.portal.Desktop /org/freedesktop/portal/desktop \
            org.freedesktop.DBus.Properties.Get string:org.freedesktop.portal.ScreenCast \
            string:version | grep -q uint32'
    env_for "$dir"
    ;;
stop)
    [ -d "$dir/pids" ] || exit 0
    stop_all "$dir"
    exit 0
    ;;
*) usage ;;
esac
