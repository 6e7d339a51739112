#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# A PulseAudio server of its own for tests and benchmarks: one null sink, "intro_test",
# whose monitor source "intro_test.monitor" records what is played to it, 48 kHz mono.
# Everything it keeps (socket, cookie, state, log) lives in the given directory, so it
# touches neither the user's own sound server nor their home, and it works as root (as CI
# runs) and as a normal user.
#
#   sound-server.sh start DIR [PID]   start it; with PID, it also stops once PID has gone
#   sound-server.sh stop DIR          stop it and wait until it has gone
#
# Once started, DIR/client.env holds NAME=value lines for a client's environment, and
# DIR/server.log the server's debug log (underruns show there as "Underrun on").
set -eu

usage() {
    echo "usage: sound-server.sh start DIR [PID] | stop DIR" >&2
    exit 2
}

[ $# -ge 2 ] || usage
command=$1
dir=$2

stop_server() {
    if [ -f "$dir/silence.pid" ]; then
        kill "$(cat "$dir/silence.pid")" 2>/dev/null || true
        rm -f "$dir/silence.pid"
    fi
    [ -f "$dir/server.pid" ] || return 0
    pid=$(cat "$dir/server.pid")
    kill "$pid" 2>/dev/null || true
    # A second or two to close its clients and remove its socket, then no more waiting.
    tries=0
    while kill -0 "$pid" 2>/dev/null && [ $tries -lt 50 ]; do
        sleep 0.1
        tries=$((tries + 1))
    done
    kill -9 "$pid" 2>/dev/null || true
    rm -f "$dir/server.pid"
}

# A command run as a client of the server.
client() {
    env PULSE_SERVER="unix:$dir/native" PULSE_COOKIE="$dir/cookie" PULSE_CLIENTCONFIG=/dev/null \
        "$@"
}

case $command in
start)
    [ $# -le 3 ] || usage
    watched=${3:-}
    mkdir -p "$dir/runtime" "$dir/state"
    chmod 700 "$dir" "$dir/runtime" "$dir/state"
    dir=$(cd "$dir" && pwd)
    # -n: none of the default configuration's modules (no hardware, no D-Bus, no
    # autospawned helpers); only the sink and the socket below. The server never exits
    # for want of clients, and it runs as a user's server even for root.
    env HOME="$dir" XDG_RUNTIME_DIR="$dir/runtime" XDG_CONFIG_HOME="$dir/state" \
        PULSE_RUNTIME_PATH="$dir/runtime" PULSE_STATE_PATH="$dir/state" \
        PULSE_COOKIE="$dir/cookie" \
        pulseaudio --daemonize=no --system=false --exit-idle-time=-1 -n \
        --use-pid-file=false --realtime=false --high-priority=true \
        --log-target="file:$dir/server.log" --log-level=debug --log-time=true \
        --load="module-null-sink sink_name=intro_test rate=48000 channels=1 format=s16le" \
        --load="module-native-protocol-unix auth-anonymous=1 socket=$dir/native" \
        </dev/null >/dev/null 2>&1 &
    echo $! >"$dir/server.pid"
    cat >"$dir/client.env" <<EOF
PULSE_SERVER=unix:$dir/native
PULSE_COOKIE=$dir/cookie
PULSE_CLIENTCONFIG=/dev/null
EOF
    # Up once it answers on its socket.
    tries=0
    until client pactl info >/dev/null 2>&1; do
        tries=$((tries + 1))
        if [ $tries -ge 100 ] || ! kill -0 "$(cat "$dir/server.pid")" 2>/dev/null; then
            echo "sound-server: PulseAudio did not start (see $dir/server.log)" >&2
            stop_server
            exit 1
        fi
        sleep 0.05
    done
    # Silence played all along keeps the sink running at a low latency: an idle null sink
    # hands its monitor's recorders nothing in time, and the first stream to start would
    # find it asleep.
    # Started as a command of its own, not through client(), so that $! is pacat itself.
    env PULSE_SERVER="unix:$dir/native" PULSE_COOKIE="$dir/cookie" PULSE_CLIENTCONFIG=/dev/null \
        pacat --playback --raw --format=s16le --rate=48000 --channels=1 --latency-msec=10 \
        --client-name=silence --stream-name=silence /dev/zero </dev/null >/dev/null 2>&1 &
    echo $! >"$dir/silence.pid"
    # A sink started idle sleeps for seconds before it renders again; what it renders
    # meanwhile never reaches the monitor. Suspending and resuming it wakes it at once.
    tries=0
    until client pactl list short sinks 2>/dev/null | grep -q RUNNING; do
        tries=$((tries + 1))
        if [ $tries -ge 100 ]; then
            echo "sound-server: the null sink did not start (see $dir/server.log)" >&2
            stop_server
            exit 1
        fi
        sleep 0.05
    done
    client pactl suspend-sink intro_test 1
    client pactl suspend-sink intro_test 0
    if [ -n "$watched" ]; then
        server=$(cat "$dir/server.pid")
        (
            while kill -0 "$watched" 2>/dev/null && kill -0 "$server" 2>/dev/null; do
                sleep 1
            done
            kill "$server" 2>/dev/null || true
        ) </dev/null >/dev/null 2>&1 &
    fi
    ;;
stop)
    [ $# -eq 2 ] || usage
    stop_server
    ;;
*)
    usage
    ;;
esac
