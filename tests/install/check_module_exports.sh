#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# A module the program loads exports its one entry and nothing else, so that nothing it
# links can be bound to by, or stand in for, a library loaded beside it.
# Usage: check_module_exports.sh NM MODULE ENTRY
set -eu

nm=$1
module=$2
entry=$3

exports=$("$nm" -D --defined-only "$module" | awk '{ print $NF }')
if [ "$exports" != "$entry" ]; then
    echo "$(basename "$module") exports $(echo "$exports" | wc -l) symbols, not $entry alone:"
    echo "$exports" | head -n 20
    exit 1
fi
