#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# What SSH viewers cost the show server, with OpenSSH's client on loopback: the server's CPU
# for one login (key exchange, authentication, the channel, the one line for no terminal),
# its CPU for a viewer watching the show, and its memory for viewers that stop reading.
# Usage: ssh-viewer-cost.sh SERVER-PROGRAM [LOGINS] [VIEWERS] [SECONDS]
set -eu
server=$1
logins=${2:-200}
viewers=${3:-20}
seconds=${4:-20}

work=$(mktemp -d)
clients=
trap 'kill "$pid" $clients 2>/dev/null || true; rm -rf "$work"' EXIT
"$server" --ssh 127.0.0.1:0 --state-dir "$work/state" --max-viewers 1000 --per-address 1000 \
    2>"$work/log" &
pid=$!
port=
while [ -z "$port" ]; do
    sleep 0.1
    port=$(sed -n 's/.*listening for ssh on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/log")
done
ticks=$(getconf CLK_TCK)
cpu_ms() { awk -v t="$ticks" '{ print ($14 + $15) * 1000 / t }' "/proc/$pid/stat"; }
rss_kb() { awk '/^VmRSS/ { print $2 }' "/proc/$pid/status"; }
ssh_to() {
    ssh -F none -p "$port" -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null \
        -o LogLevel=ERROR -o BatchMode=yes "$@" 127.0.0.1
}

before=$(cpu_ms)
i=0
while [ "$i" -lt "$logins" ]; do
    ssh_to -T </dev/null >/dev/null || true
    i=$((i + 1))
done
after=$(cpu_ms)
echo "logins: $logins, server CPU $(echo "$after - $before" | bc) ms," \
    "$(echo "scale=2; ($after - $before) / $logins" | bc) ms a login"

# Watching: each client's terminal output read and dropped, as a terminal would.
start_rss=$(rss_kb)
i=0
while [ "$i" -lt "$viewers" ]; do
    TERM=xterm ssh_to -tt </dev/null >/dev/null 2>&1 &
    clients="$clients $!"
    i=$((i + 1))
done
sleep 3
before=$(cpu_ms)
sleep "$seconds"
after=$(cpu_ms)
echo "watching: $viewers viewers for $seconds s, server CPU" \
    "$(echo "scale=3; ($after - $before) / 10 / $seconds / $viewers" | bc) % of a core a viewer," \
    "RSS $(( ($(rss_kb) - start_rss) / viewers )) KiB a viewer"

# Stalled: each client's output goes into a pipe that nobody reads, so that it stops reading
# its socket once the pipe is full. What the server holds for them beyond the kernel's
# socket buffers (Send-Q) is the figure to watch: at most one write of libssh's each. OpenSSH's
# client takes up to its channel window (2 MiB) before it stops reading, which the show
# fills in minutes: a short run sees the client's buffer fill, not the server's.
start_rss=$(rss_kb)
i=0
while [ "$i" -lt "$viewers" ]; do
    { TERM=xterm ssh_to -tt </dev/null 2>/dev/null; } | sleep $((seconds + 5)) &
    clients="$clients $!"
    i=$((i + 1))
done
sleep "$seconds"
queued=$(ss -tnH state established "( sport = :$port )" | awk '{ q += $2 } END { print q + 0 }')
echo "stalled: $viewers viewers after $seconds s, RSS $(( ($(rss_kb) - start_rss) / viewers ))" \
    "KiB a viewer, $(( queued / viewers / 1024 )) KiB a viewer in the kernel's send queues"
kill "$pid"
wait "$pid" 2>/dev/null || true
