#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs the build tree with DESTDIR into a scratch folder and checks that every file the
# install rules promise is there, and nothing else; the installed programs run, and the
# capture tool writes a video through its module.
# Usage: check_install.sh BUILD_DIR PROGRAM CAPTURE_PROGRAM VERSION MODULE_DIR
set -eu

build_dir=$1
program=$2
capture=$3
version=$4
module_dir=$5

stage=$(mktemp -d "$build_dir/install-test.XXXXXX")
trap 'rm -rf "$stage"' EXIT

DESTDIR="$stage" cmake --install "$build_dir" --prefix /usr/local >/dev/null

expected=$(mktemp "$build_dir/install-expected.XXXXXX")
trap 'rm -rf "$stage" "$expected"' EXIT
{
    echo "usr/local/bin/$program"
    echo "usr/local/bin/$capture"
    echo "usr/local/bin/$program-serve"
    echo "usr/local/$module_dir/$program-window.so"
    echo "usr/local/$module_dir/$program-pulse.so"
    echo "usr/local/$module_dir/$program-alsa.so"
    echo "usr/local/$module_dir/$program-video.so"
    echo "usr/local/share/applications/$program.desktop"
    for size in 16 22 24 32 48 64 128 256; do
        echo "usr/local/share/icons/hicolor/${size}x${size}/apps/$program.png"
    done
    echo "usr/local/share/man/man6/$program.6.gz"
    echo "usr/local/share/man/man6/$capture.6.gz"
    echo "usr/local/share/man/man6/$program-serve.6.gz"
    echo "usr/local/share/doc/$program/README.md"
    echo "usr/local/share/doc/$program/LICENSE"
    echo "usr/local/share/doc/$program/THIRD-PARTY-NOTICES"
    echo "usr/local/share/doc/$program/examples/haproxy.cfg"
    for unit in serve@.service serve-telnet@.socket serve-ssh@.socket serve-http@.socket; do
        echo "usr/local/lib/systemd/system/$program-$unit"
    done
} | sort >"$expected"

installed=$(cd "$stage" && find . -type f -o -type l | sed 's|^\./||' | sort)
if [ "$installed" != "$(cat "$expected")" ]; then
    echo "installed files differ from the promised ones (< promised, > installed):"
    echo "$installed" | diff "$expected" - || true
    exit 1
fi

status=0
service="$stage/usr/local/lib/systemd/system/$program-serve@.service"
if ! grep -qxF "ExecStart=/usr/local/bin/$program-serve --proxy-protocol" "$service"; then
    echo "the service does not start the installed server: $(grep ExecStart "$service")"
    status=1
fi
for name in "$program" "$capture" "$program-serve"; do
    line=$("$stage/usr/local/bin/$name" --version | head -n 1)
    if [ "$line" != "$name $version" ]; then
        echo "$name --version says '$line'"
        status=1
    fi
    if ! gzip -t "$stage/usr/local/share/man/man6/$name.6.gz"; then
        echo "$name.6.gz is not a gzip file"
        status=1
    fi
done
# The capture tool finds its video module where it was installed.
if ! "$stage/usr/local/bin/$capture" --until 100 --video "$stage/show.gif" >/dev/null; then
    echo "the installed $capture cannot write a video"
    status=1
fi
for size in 16 22 24 32 48 64 128 256; do
    icon="$stage/usr/local/share/icons/hicolor/${size}x${size}/apps/$program.png"
    # The PNG header: the signature, then IHDR's width and height, 4 bytes each.
    dimensions=$(od -An -tx1 -j16 -N8 "$icon" | tr -d ' \n')
    expected_dimensions=$(printf '%08x%08x' "$size" "$size")
    if [ "$dimensions" != "$expected_dimensions" ]; then
        echo "the ${size}x${size} icon is $dimensions"
        status=1
    fi
done
exit $status
