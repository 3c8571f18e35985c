#!/usr/bin/env bash
# Without a display the program ends with status 1 and exactly one line on
# stderr that says so and how to start it on a virtual one, whether no display
# is named at all or the named one cannot be reached.
#   tests/no_display.sh PROGRAM
set -uo pipefail
program=$1
expected="$(basename "$program"): no display to show the window on. Start it inside a desktop session, or without a screen under a virtual one: xvfb-run -a $program (Debian package xvfb)"

failed=0
check() {
    local what=$1 out status
    shift
    out=$(env -i PATH=/usr/bin:/bin HOME="${HOME:-/tmp}" "$@" "$program" 2>&1 >/dev/null)
    status=$?
    if [[ $status != 1 || $out != "$expected" ]]; then
        echo "FAIL ($what): status $status, stderr:"
        printf '%s\n' "$out" | sed 's/^/    /'
        failed=1
    else
        echo "ok ($what)"
    fi
}
check "no display named"
check "display that does not answer" DISPLAY=:9999
check "wayland socket that does not exist" WAYLAND_DISPLAY=zorvel-none XDG_RUNTIME_DIR=/tmp
exit $failed
