#!/bin/sh
# A private PulseAudio for tests, everything under one folder.
#
#   pulseaudio.sh start DIR [--rate HZ] [--mic-rate HZ] [--sine HZ | --mic-sink | --no-mic]
#       Starts a server with a null sink "rec" (the default sink, so its monitor "rec.monitor" is
#       the system sound) of HZ samples per second (48000) and a sine source "mic" of HZ (440) as
#       the default source (at --mic-rate HZ when given). With --mic-sink the microphone "mic" is instead a source fed by the
#       monitor of a second null sink "micsink": whatever a test plays into "micsink" arrives as
#       a steady stream, where the sine source comes in bursts (a remapped source, because Qt
#       does not offer monitors as inputs). With --no-mic there is no microphone at all: only
#       the monitor, which Qt does not offer, so a microphone cannot open. Prints the
#       environment a client needs, one KEY=VALUE per line
#       (use: eval "$(pulseaudio.sh start DIR | sed 's/^/export /')").
#   pulseaudio.sh stop DIR
#       Stops the server started in DIR by its PID.
#   Every null sink is kept ticking by a silent 20 ms stream, so monitors answer as promptly as
#   a sound card's do.
set -u

usage() { echo "usage: $0 start DIR [--rate HZ] [--mic-rate HZ] [--sine HZ | --mic-sink | --no-mic] | stop DIR" >&2; exit 2; }

[ $# -ge 2 ] || usage
command=$1 dir=$2
shift 2

env_for() {
    echo "PULSE_RUNTIME_PATH=$1/pulse"
    echo "PULSE_STATE_PATH=$1/pulse-state"
    echo "PULSE_SERVER=unix:$1/pulse/native"
    echo "PULSE_CLIENTCONFIG=$1/client.conf"
}

case $command in
start)
    rate=48000 micrate= sine=440 micsink=0
    while [ $# -gt 0 ]; do
        case $1 in
        --rate) rate=$2; shift 2 ;;
        --mic-rate) micrate=$2; shift 2 ;;
        --sine) sine=$2; shift 2 ;;
        --mic-sink) micsink=1; shift ;;
        --no-mic) micsink=-1; shift ;;
        *) usage ;;
        esac
    done
    mkdir -p "$dir" && mkdir -m 700 -p "$dir/pulse" "$dir/pulse-state" || exit 1
    # Clients must never start a server of their own (e.g. the user's) behind our back.
    echo "autospawn = no" > "$dir/client.conf"
    eval "$(env_for "$dir" | sed 's/^/export /')"
    # --daemonize returns once the server accepts clients.
    pulseaudio --daemonize=yes --system=false --exit-idle-time=-1 -n --use-pid-file=yes \
        --log-target="file:$dir/pulse.log" \
        -L "module-native-protocol-unix socket=$dir/pulse/native auth-anonymous=1" \
        || { echo "pulseaudio did not start; see $dir/pulse.log" >&2; exit 1; }
    if [ "$micsink" -eq -1 ]; then
        mic_setup() { :; }
    elif [ "$micsink" -eq 1 ]; then
        mic_setup() {
            pactl load-module module-null-sink sink_name=micsink rate="$rate" channels=2 &&
            pactl load-module module-remap-source source_name=mic master=micsink.monitor &&
            pactl set-default-source mic
        }
    else
        mic_setup() {
            pactl load-module module-sine-source source_name=mic rate="${micrate:-$rate}" \
                frequency="$sine" &&
            pactl set-default-source mic
        }
    fi
    {
        pactl load-module module-null-sink sink_name=rec rate="$rate" channels=2 &&
        pactl set-default-sink rec &&
        mic_setup
    } > /dev/null || { "$0" stop "$dir"; exit 1; }
    # An idle null sink renders in two-second strides, so a monitor opened on it waits up to two
    # seconds for its first block, where a sound card's monitor answers at once. A silent
    # low-latency stream keeps each null sink ticking as a card does; it ends with the server.
    for sink in $(pactl list short sinks | cut -f2); do
        pacat --playback --raw --device="$sink" --format=s16le --channels=2 --rate="$rate" \
            --latency-msec=20 < /dev/zero > /dev/null 2>&1 &
    done
    # Return once each monitor delivers, i.e. the sinks tick at the short stride.
    for sink in $(pactl list short sinks | cut -f2); do
        timeout 5 parec --raw --device="$sink.monitor" --latency-msec=20 2>/dev/null |
            head -c 3840 > /dev/null
    done
    env_for "$dir"
    ;;
stop)
    pidfile=$dir/pulse/pid
    [ -f "$pidfile" ] || exit 0
    pid=$(cat "$pidfile")
    kill "$pid" 2>/dev/null || exit 0
    # Not our child, so no `wait`: give it five seconds to go, then force it.
    i=0
    while kill -0 "$pid" 2>/dev/null && [ $i -lt 50 ]; do
        sleep 0.1
        i=$((i + 1))
    done
    kill -9 "$pid" 2>/dev/null
    exit 0
    ;;
*) usage ;;
esac
