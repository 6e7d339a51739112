#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs the Debian packages of a group that are missing. Usage: install-deps.sh [GROUP]
#   run    what building and running the programs needs (make run)
#   test   that, and what the tests, the benchmarks and the package need (the default;
#          make build, make test)
#   web    what the web page's build and tests need (a large set, kept apart)
# Another apt or dpkg holding its lock (an upgrade beside it, a second build's set-up) is
# waited for, and what an earlier dpkg left half-configured is finished first.
set -eu

# The compiler and the build.
run_packages="cmake ninja-build g++ pkg-config"
# The screen renderer: PNG output, and the console font its glyph table is made from.
run_packages="$run_packages libpng-dev zlib1g-dev console-data"
# Live sound straight to a PulseAudio server, or through ALSA's library; the window front
# end through SDL2, with Xlib for its window.
run_packages="$run_packages libpulse-dev libasound2-dev libsdl2-dev libx11-dev"
# The terminal database, for whether a terminal has colour.
run_packages="$run_packages libncurses-dev"
# The video export: FFmpeg's libraries, with the encoders of x264, libvpx and Opus that
# Debian builds them with.
run_packages="$run_packages libavformat-dev libavcodec-dev libswscale-dev libswresample-dev"
run_packages="$run_packages libavutil-dev"
# The manual pages.
run_packages="$run_packages scdoc"
# The network server: fibers for the viewers' shows, and the telnet, SSH and HTTP
# libraries it speaks through.
run_packages="$run_packages libboost-context-dev libtelnet-dev libssh-dev libhttp-parser-dev"
# Its listening sockets passed by systemd's socket units.
run_packages="$run_packages libsystemd-dev"

# GoogleTest; clang for the fuzzers and the sanitizers' runtimes, with its formatter and
# linter.
test_packages="libgtest-dev clang clang-format clang-tidy libclang-rt-14-dev"
# The live sound's tests play to a PulseAudio server of their own (through ALSA's pulse
# plugin too) and record it.
test_packages="$test_packages pulseaudio pulseaudio-utils libasound2-plugins"
# The terminal front end's tests check its output on libvterm.
test_packages="$test_packages libvterm-dev"
# The window front end's tests: a virtual X display, and keys sent to it.
test_packages="$test_packages xvfb xdotool"
# The desktop entry's check, and the Debian package: its build flags, shlibdeps (which
# needs file), lintian; man and col to read the pages back.
test_packages="$test_packages desktop-file-utils dpkg-dev file lintian man-db bsdextrautils"
# The server's tests play to real clients: telnet, OpenSSH's ssh, curl; xterm for the
# picture of a telnet session; HAProxy in front of several servers.
test_packages="$test_packages telnet openssh-client curl xterm haproxy"

case "${1:-test}" in
run)
    packages=$run_packages
    ;;
test)
    packages="$run_packages $test_packages"
    ;;
web)
    # Emscripten, terser for the page's scripts, Chromium for the page's tests,
    # GoogleTest's sources for the core's tests compiled to wasm, and node with npm where
    # the machine has none of its own.
    packages="emscripten node-terser chromium googletest python3"
    if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
        packages="$packages nodejs npm"
    fi
    ;;
*)
    echo "usage: install-deps.sh [run|test|web]" >&2
    exit 2
    ;;
esac

missing=""
for package in $packages; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $package"
    fi
done
[ -z "$missing" ] && exit 0

echo "Installing:$missing"
if [ "$(id -u)" -eq 0 ]; then
    sudo=""
elif command -v sudo >/dev/null 2>&1; then
    sudo="sudo"
else
    echo "install-deps: need root or sudo to install:$missing" >&2
    exit 1
fi

# How long another apt or dpkg may hold its lock, and how often to look again.
LOCK_WAIT_SECONDS=900
LOCK_POLL_SECONDS=5
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT

# Runs a command as root, again while it fails only because another apt or dpkg holds a
# lock, until LOCK_WAIT_SECONDS have passed; its messages come once it is done. apt-get
# waits for dpkg's lock itself when told to (DPkg::Lock::Timeout), but neither apt-get
# update, for the package lists' lock, nor dpkg does.
as_root_when_unlocked() {
    waited=0
    while ! $sudo env DEBIAN_FRONTEND=noninteractive "$@" 2>"$errors"; do
        if ! grep -qE "Could not get lock|Unable to lock|is locked|lock was locked" "$errors" ||
            [ "$waited" -ge "$LOCK_WAIT_SECONDS" ]; then
            cat "$errors" >&2
            return 1
        fi
        if [ "$waited" -eq 0 ]; then
            echo "install-deps: waiting for another apt or dpkg to finish" >&2
        fi
        sleep "$LOCK_POLL_SECONDS"
        waited=$((waited + LOCK_POLL_SECONDS))
    done
    cat "$errors" >&2
}

# An interrupted dpkg leaves packages half-configured, and apt-get then refuses to install
# until this has been run; with nothing left to do it does nothing.
as_root_when_unlocked dpkg --configure -a
as_root_when_unlocked apt-get update -qq
# shellcheck disable=SC2086
as_root_when_unlocked apt-get -o DPkg::Lock::Timeout="$LOCK_WAIT_SECONDS" install -y -qq \
    --no-install-recommends $missing
