#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Renders a manual page as man does, with its warnings on, and checks that it names every
# option and every exit code that the program's --help lists.
# Usage: check_man_page.sh PAGE PROGRAM
set -eu

page=$1
program=$2

warnings=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
if [ -n "$warnings" ]; then
    echo "man warns about $page:"
    echo "$warnings"
    exit 1
fi
text=$(MANWIDTH=80 man -E UTF-8 -l "$page" 2>/dev/null | col -b)
help=$("$program" --help)

status=0
for option in $(echo "$help" | grep -oE -- '(^|[ ,])-(-[a-z][a-z-]*|[a-zA-Z])' | tr -d ' ,' | sort -u); do
    if ! echo "$text" | grep -qF -- "$option"; then
        echo "$page does not name $option"
        status=1
    fi
done
# The exit codes: the lines "  N    meaning" after "Exit status:" in --help, against the
# page's EXIT STATUS section.
codes=$(echo "$help" | sed -n '/^Exit status:/,$p' | grep -oE '^  [0-9]+ ' | tr -d ' ')
section=$(echo "$text" | sed -n '/^EXIT STATUS/,/^[A-Z]/p')
[ -n "$codes" ] || { echo "$program --help lists no exit codes"; exit 1; }
for code in $codes; do
    if ! echo "$section" | grep -qE "^ +$code\$"; then
        echo "$page does not list exit code $code"
        status=1
    fi
done
exit $status
