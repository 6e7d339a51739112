#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the Debian package as `make package` does and checks it: lintian reports no error
# and no warning, the control fields, where the programs and pages are, the changelog's
# version, the server's systemd units (none enabled); with SITE_DIR, the web page in it for
# the show server.
# Usage: check_package.sh SOURCE_DIR BUILD_DIR PROGRAM VERSION MODULE_DIR [SITE_DIR]
set -eu

source_dir=$1
build_dir=$2
program=$3
version=$4
module_dir=$5
site_dir=${6:-}

output=$(mktemp -d "$build_dir/package-test.XXXXXX")
trap 'rm -rf "$output"' EXIT
deb=$("$source_dir/scripts/build-package.sh" "$source_dir" "$build_dir/package" "$output" 4 "$site_dir" |
    tail -n 1)

status=0
fail() {
    echo "$*"
    status=1
}

lintian --fail-on error,warning "$deb" 2>/dev/null || fail "lintian: $(lintian "$deb" 2>/dev/null)"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = "$program" ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Section)" = games ] || fail "Section: $(field Section)"
case "$(field Depends)" in
*libsdl2*) ;;
*) fail "Depends without SDL2: $(field Depends)" ;;
esac
case "$(field Depends)" in
*libavcodec*) ;;
*) fail "Depends without FFmpeg's libavcodec, which the video module links: $(field Depends)" ;;
esac
# The description names each kind of file the capture tool writes.
description=$(field Description | tr -s ' \n' '  ')
for output in "screen dumps" "PNG" "WAV" "video" "terminal recording"; do
    echo "$description" | grep -qiF "$output" || fail "the description does not name $output"
done

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for path in ./usr/games/$program ./usr/games/$program-capture ./usr/games/$program-serve \
    ./usr/share/man/man6/$program.6.gz ./usr/share/man/man6/$program-capture.6.gz \
    ./usr/share/man/man6/$program-serve.6.gz \
    ./usr/share/applications/$program.desktop \
    ./usr/share/icons/hicolor/48x48/apps/$program.png \
    ./usr/share/doc/$program/copyright ./usr/share/doc/$program/changelog.gz \
    ./usr/share/doc/$program/README.md.gz ./usr/share/doc/$program/THIRD-PARTY-NOTICES \
    ./usr/$module_dir/$program-video.so \
    ./usr/lib/systemd/system/$program-serve@.service \
    ./usr/lib/systemd/system/$program-serve-telnet@.socket \
    ./usr/lib/systemd/system/$program-serve-ssh@.socket \
    ./usr/lib/systemd/system/$program-serve-http@.socket \
    ./usr/share/doc/$program/examples/haproxy.cfg; do
    echo "$contents" | grep -qxF "$path" || fail "the package lacks $path"
done

# The service starts the installed program, and the package enables no unit.
unit=$(mktemp -d "$build_dir/package-unit.XXXXXX")
dpkg-deb -x "$deb" "$unit"
grep -qxF "ExecStart=/usr/games/$program-serve --proxy-protocol" \
    "$unit/usr/lib/systemd/system/$program-serve@.service" ||
    fail "the service does not start /usr/games/$program-serve"
dpkg-deb -e "$deb" "$unit/DEBIAN"
for script in postinst preinst; do
    [ ! -e "$unit/DEBIAN/$script" ] || fail "the package has a $script, which may enable units"
done
rm -rf "$unit"

if [ -n "$site_dir" ]; then
    for file in "$site_dir"/*; do
        path=./usr/share/$program/site/$(basename "$file")
        echo "$contents" | grep -qxF "$path" || fail "the package lacks $path"
    done
fi

changelog_version=$(dpkg-parsechangelog -l "$source_dir/packaging/changelog" -S Version)
[ "$changelog_version" = "$version" ] ||
    fail "packaging/changelog's latest entry is $changelog_version, the project $version"
exit $status
