#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the Debian package: a build tree of its own with Debian's build flags, the
# programs where Debian's policy puts games (/usr/games, manual pages in section 6), no
# tests or benchmarks, then CPack. The .deb is copied to OUTPUT_DIR. With SITE_DIR (the web
# page `make web` builds), the package holds it for the show server.
# Usage: scripts/build-package.sh SOURCE_DIR BUILD_DIR OUTPUT_DIR [JOBS [SITE_DIR]]
set -eu

source_dir=$1
build_dir=$2
output_dir=$3
jobs=${4:-4}
site_dir=${5:-}

# Debian's flags, with every hardening feature (PIE, bind-now) as lintian checks for them.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)

cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=None \
    -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
    -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_BINDIR=games -DINTRO_DEBIAN_PACKAGE=ON \
    -DINTRO_BUILD_TESTS=OFF -DINTRO_BUILD_BENCH=OFF -DINTRO_WEB_SITE_DIR="$site_dir" >/dev/null
cmake --build "$build_dir" -j "$jobs"
# CPack's own folders stay inside the package's build tree.
(cd "$build_dir" && cpack -G DEB -B "$build_dir/cpack" >/dev/null)
package=$(cd "$build_dir/cpack" && ls -t ./*.deb | head -n 1)
mkdir -p "$output_dir"
cp "$build_dir/cpack/$package" "$output_dir/"
echo "$output_dir/${package#./}"
