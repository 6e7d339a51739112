#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Every source file of the project says its licence in its first lines.
# Usage: check_licence_headers.sh SOURCE_DIR
set -eu

cd "$1"
missing=$(find . \( -name '.git' -o -name 'build*' -o -name 'node_modules' \) -prune -o \
    -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.cmake' -o -name '*.sh' -o \
    -name 'CMakeLists.txt' -o -name 'Makefile' -o -name '*.in' -o -name '*.scd' -o \
    -name '*.desktop' -o -path './.ci/run' \) -print |
    while read -r file; do
        head -n 3 "$file" | grep -q 'SPDX-License-Identifier: GPL-2.0-or-later' || echo "$file"
    done)
if [ -n "$missing" ]; then
    echo "without the SPDX-License-Identifier line in their first three lines:"
    echo "$missing"
    exit 1
fi
