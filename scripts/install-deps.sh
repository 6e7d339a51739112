#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs the Debian packages the build and the tests need, when any is missing; with
# "web", those the web page's build and tests need instead (a large set, kept apart).
set -eu

packages="cmake ninja-build g++ clang clang-format clang-tidy libclang-rt-14-dev libgtest-dev pkg-config"
# The screen renderer: PNG output, and the console font its glyph table is made from.
packages="$packages libpng-dev zlib1g-dev console-data"
# Live sound straight to a PulseAudio server, or through ALSA's library; the window front
# end through SDL2.
packages="$packages libpulse-dev libasound2-dev libsdl2-dev"
# The live sound's tests play to a PulseAudio server of their own (through ALSA's pulse
# plugin too) and record it.
packages="$packages pulseaudio pulseaudio-utils libasound2-plugins"
# The terminal database, for whether a terminal has colour.
packages="$packages libncurses-dev"
# The terminal front end's tests check its output on libvterm.
packages="$packages libvterm-dev"
# The window front end's tests: a virtual X display, keys sent to it, and Xlib to look.
packages="$packages xvfb xdotool libx11-dev"
# The video export: FFmpeg's libraries, with the encoders of x264, libvpx and Opus that
# Debian builds them with.
packages="$packages libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev"
# The manual pages, the desktop entry's check, and the Debian package: its build flags,
# shlibdeps (which needs file), lintian; man and col to read the pages back.
packages="$packages scdoc desktop-file-utils dpkg-dev file lintian man-db bsdextrautils"

if [ "${1:-}" = "web" ]; then
    # Emscripten, terser for the page's scripts, Chromium for the page's tests,
    # GoogleTest's sources for the core's tests compiled to wasm, and node with npm where
    # the machine has none of its own.
    packages="emscripten node-terser chromium googletest python3"
    if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
        packages="$packages nodejs npm"
    fi
fi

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
$sudo apt-get update -qq
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
