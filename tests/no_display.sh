#!/usr/bin/env bash
# Whenever the program cannot show its window it ends with status 1 and exactly
# one line on stderr that says what failed and what to do: no display named at
# all, an X display or a Wayland display that does not answer, a platform
# plugin that is missing or unknown.
#   tests/no_display.sh PROGRAM QT_PLUGIN_DIR
set -uo pipefail
program=$1
plugins=$2
name=$(basename "$program")
no_display="$name: no display to show the window on. Start it inside a desktop session, or without a screen under a virtual one: xvfb-run -a $program (Debian package xvfb)"
wayland="$name: the Wayland display zorvel-none does not answer. Start the program inside a Wayland session, or on X11 with QT_QPA_PLATFORM=xcb"
wayland_no_runtime="$name: the Wayland display wayland-0 cannot be found: XDG_RUNTIME_DIR is not set. Start the program inside a Wayland session, or on X11 with QT_QPA_PLATFORM=xcb"
choose="set QT_QPA_PLATFORM to xcb or wayland, or unset it"
if [[ ! -e $plugins/platforms/libqwayland-generic.so ]]; then
    # Without Qt's Wayland plugin the same starts say that it is missing.
    wayland="$name: Qt's platform plugin \"wayland\" is not installed; install the Debian package qt6-wayland, or $choose"
    wayland_no_runtime=$wayland
fi

runtime=$(mktemp -d "${TMPDIR:-/tmp}/zorvel-runtime.XXXXXX")
chmod 700 "$runtime"
trap 'rm -rf "$runtime"' EXIT

failed=0
# check WHAT EXPECTED [VAR=VALUE ...]
check() {
    local what=$1 expected=$2 out status
    shift 2
    out=$(env -i PATH=/usr/bin:/bin HOME="${HOME:-/tmp}" "$@" "$program" 2>&1 >/dev/null)
    status=$?
    if [[ $status != 1 || $out != "$expected" ]]; then
        echo "FAIL ($what): status $status, stderr:"
        printf '%s\n' "$out" | sed 's/^/    /'
        echo "  expected:"
        printf '    %s\n' "$expected"
        failed=1
    else
        echo "ok ($what)"
    fi
}
check "no display named" "$no_display"
check "display that does not answer" "$no_display" DISPLAY=:9999
check "wayland socket that does not exist" "$no_display" WAYLAND_DISPLAY=zorvel-none XDG_RUNTIME_DIR=/tmp
check "X display forced, none named" "$no_display" QT_QPA_PLATFORM=xcb
check "Wayland forced, no compositor" "$wayland" QT_QPA_PLATFORM=wayland \
    WAYLAND_DISPLAY=zorvel-none XDG_RUNTIME_DIR="$runtime"
check "Wayland forced, no runtime folder" "$wayland_no_runtime" QT_QPA_PLATFORM=wayland
check "Wayland session, neither display answers" "$no_display" XDG_SESSION_TYPE=wayland \
    WAYLAND_DISPLAY=zorvel-none DISPLAY=:9999
check "Wayland, then X11: neither answers" "$no_display" "QT_QPA_PLATFORM=wayland;xcb" \
    XDG_RUNTIME_DIR="$runtime" DISPLAY=:9999
check "unknown platform plugin" "$name: there is no Qt platform plugin \"nosuch\"; $choose" \
    QT_QPA_PLATFORM=nosuch DISPLAY=:9999
check "unknown plugin first, no display after" "$no_display" "QT_QPA_PLATFORM=nosuch;xcb" \
    DISPLAY=:9999
exit $failed
