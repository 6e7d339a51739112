#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# scripts/install-deps.sh against stand-ins for apt-get, dpkg, dpkg-query, id and sleep
# that log what they are asked and play the system's part: packages that are missing, and
# another apt or dpkg that holds its lock for a number of tries.
# Usage: check_install_deps.sh SOURCE_DIR
set -eu

script="$1/scripts/install-deps.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"

# Each stand-in logs its arguments; LOCKED_<NAME> is how many more times it fails as if
# another process held the lock.
stand_in() { # name, the lock message, what it does otherwise
    cat >"$work/bin/$1" <<STUB
#!/bin/sh
echo "$1 \$*" >>"$work/log"
word=\$(echo " \$* " | grep -oE ' (update|install|--configure) ' | tr -cd 'a-z')
counter="$work/locked-$1-\$word"
if [ -s "\$counter" ] && [ "\$(cat "\$counter")" -gt 0 ]; then
    echo \$((\$(cat "\$counter") - 1)) >"\$counter"
    echo "$2" >&2
    exit 100
fi
$3
STUB
    chmod +x "$work/bin/$1"
}
# shellcheck disable=SC2016 # expanded by the stand-in when it runs
stand_in apt-get "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 1 (apt-get)" \
    '[ -z "$BROKEN" ] || { echo "E: Unable to locate package $BROKEN" >&2; exit 100; }'
stand_in dpkg "dpkg: error: dpkg frontend lock was locked by another process with pid 1" ":"
# Installed unless named in MISSING (or MISSING is "all").
cat >"$work/bin/dpkg-query" <<STUB
#!/bin/sh
package=\$(echo "\$*" | awk '{print \$NF}')
case " \$MISSING " in *" \$package "* | " all ") exit 1 ;; esac
printf 'install ok installed'
STUB
printf '#!/bin/sh\necho 0\n' >"$work/bin/id"
printf '#!/bin/sh\necho "sleep $*" >>"%s/log"\n' "$work" >"$work/bin/sleep"
chmod +x "$work/bin/dpkg-query" "$work/bin/id" "$work/bin/sleep"

status=0
fail() {
    echo "$*"
    status=1
}

# Runs the script with the group given, apt-get failing its work when $broken names a
# package; sets $code, $log and $errors.
broken=""
run() { # missing, locked apt-get update tries, locked dpkg tries, group...
    rm -f "$work/log" "$work"/locked-*
    touch "$work/log"
    echo "$2" >"$work/locked-apt-get-update"
    echo "$3" >"$work/locked-dpkg-configure"
    missing=$1
    shift 3
    code=0
    PATH="$work/bin:$PATH" MISSING="$missing" BROKEN="$broken" sh "$script" "$@" >/dev/null 2>"$work/errors" ||
        code=$?
    log=$(cat "$work/log")
    errors=$(cat "$work/errors")
}
installed() { echo "$log" | grep '^apt-get .*install' || true; }
count() { echo "$log" | grep -c "$1" || true; }

# Nothing missing: apt and dpkg are left alone.
run "" 0 0 test
[ "$code" -eq 0 ] || fail "nothing missing: exit $code: $errors"
[ -z "$log" ] || fail "nothing missing, yet it ran: $log"

# The lists locked for two tries and dpkg for one: it waits them out, finishes what an
# earlier dpkg left half-done, then installs, waiting for dpkg's lock there through apt.
run "cmake" 2 1 run
[ "$code" -eq 0 ] || fail "locks: exit $code: $errors"
[ "$(count '^apt-get .*update')" -eq 3 ] || fail "apt-get update was not tried again: $log"
[ "$(count '^dpkg --configure -a')" -eq 2 ] || fail "dpkg --configure -a not tried again: $log"
[ "$(count '^sleep')" -eq 3 ] || fail "it did not wait between tries: $log"
echo "$log" | grep -n . | grep -A99 'dpkg --configure -a' | grep -q 'apt-get .*install' ||
    fail "dpkg --configure -a did not come before the install: $log"
installed | grep -q -- "-o DPkg::Lock::Timeout=[1-9]" ||
    fail "the install does not wait for dpkg's lock: $(installed)"
echo "$errors" | grep -q "waiting" || fail "it did not say it was waiting: $errors"

# A lock that is never let go of: it gives up after its wait, with apt's message.
run "cmake" 100000 0 run
[ "$code" -ne 0 ] || fail "a lock held for ever: exit 0"
echo "$errors" | grep -q "Could not get lock" || fail "a lock held for ever: $errors"
[ "$(count '^sleep')" -ge 10 ] || fail "a lock held for ever: gave up after $(count '^sleep')"

# Any other failure is not waited on.
broken=cmake
run "cmake" 0 0 run
broken=""
[ "$code" -ne 0 ] || fail "a failed install: exit 0"
[ "$(count '^sleep')" -eq 0 ] || fail "a failed install was tried again: $log"
echo "$errors" | grep -q "Unable to locate package" || fail "a failed install: $errors"

# What each group installs, with every package missing.
test_tools="libgtest-dev clang clang-tidy clang-format lintian xvfb xdotool pulseaudio libvterm-dev"
run all 0 0 run
run_line=$(installed)
for package in cmake ninja-build g++ libsdl2-dev libpulse-dev libavformat-dev scdoc; do
    echo " $run_line " | grep -q " $package " || fail "make run's group lacks $package"
done
for package in $test_tools; do
    echo " $run_line " | grep -q " $package " && fail "make run's group installs $package"
done
run all 0 0 test
test_line=$(installed)
for package in $test_tools $(echo "$run_line" | sed 's/.* install //'); do
    case $package in -*) continue ;; esac
    echo " $test_line " | grep -q " $package " || fail "the tests' group lacks $package"
done

run "" 0 0 everything
[ "$code" -eq 2 ] || fail "an unknown group: exit $code"
echo "$errors" | grep -q "usage" || fail "an unknown group: $errors"
exit $status
