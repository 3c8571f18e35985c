#!/usr/bin/env bash
# Whenever the program cannot show its window it ends with status 1 and exactly
# one line on stderr that says what failed and what to do: no display named at
# all, an X display or a Wayland display that is not there (with the socket's
# error) or that is no display name, a platform plugin that is missing or
# unknown.
#   tests/no_display.sh PROGRAM QT_PLUGIN_DIR
set -uo pipefail
program=$1
plugins=$2
name=$(basename "$program")
no_display="$name: no display to show the window on. Start it inside a desktop session, or without a screen under a virtual one: xvfb-run -a $program (Debian package xvfb)"
# no_x_server DISPLAY SOCKET_ERROR
no_x_server() {
    echo "$name: there is no X server on display $1 ($2). Check that DISPLAY names a display that runs, or start the program without a screen under a virtual one: xvfb-run -a $program (Debian package xvfb)"
}
x9999=$(no_x_server :9999 "/tmp/.X11-unix/X9999: No such file or directory")
malformed() {
    echo "$name: DISPLAY is malformed: \"$1\" is not a display name of the form [host]:number[.screen], such as :0 or localhost:10.0. Set DISPLAY to the display to show the window on"
}

runtime=$(mktemp -d "${TMPDIR:-/tmp}/zorvel-runtime.XXXXXX")
chmod 700 "$runtime"
trap 'rm -rf "$runtime"' EXIT
# A socket that no compositor listens on, as one that ended leaves behind.
/usr/bin/python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' "$runtime/zorvel-gone"

on_wayland="Start the program inside a Wayland session, or on X11 with QT_QPA_PLATFORM=xcb"
wayland="$name: there is no Wayland display zorvel-none ($runtime/zorvel-none: No such file or directory). $on_wayland"
wayland_gone="$name: the Wayland display zorvel-gone does not answer ($runtime/zorvel-gone: Connection refused). $on_wayland"
wayland_no_runtime="$name: the Wayland display wayland-0 cannot be found: XDG_RUNTIME_DIR is not set. $on_wayland"
choose="set QT_QPA_PLATFORM to xcb or wayland, or unset it"
if [[ ! -e $plugins/platforms/libqwayland-generic.so ]]; then
    # Without Qt's Wayland plugin the same starts say that it is missing.
    wayland="$name: Qt's platform plugin \"wayland\" is not installed; install the Debian package qt6-wayland, or $choose"
    wayland_gone=$wayland
    wayland_no_runtime=$wayland
fi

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
check "X display with no server" "$x9999" DISPLAY=:9999
# Above the TCP ports' range a local display still has its socket.
check "X display above the TCP ports with no server" \
    "$(no_x_server :79999 "/tmp/.X11-unix/X79999: No such file or directory")" DISPLAY=:79999
# Port 65000 lies above the ports the system hands out to clients.
check "X display over TCP with no server" \
    "$(no_x_server localhost:59000 "localhost port 65000: Connection refused")" DISPLAY=localhost:59000
check "malformed X display" "$(malformed ::x:y)" DISPLAY=::x:y
check "X display forced, malformed screen" "$(malformed :0.x)" QT_QPA_PLATFORM=xcb DISPLAY=:0.x
check "wayland socket that does not exist" "$no_display" WAYLAND_DISPLAY=zorvel-none XDG_RUNTIME_DIR=/tmp
check "X display forced, none named" "$no_display" QT_QPA_PLATFORM=xcb
check "Wayland forced, no socket" "$wayland" QT_QPA_PLATFORM=wayland \
    WAYLAND_DISPLAY=zorvel-none XDG_RUNTIME_DIR="$runtime"
check "Wayland forced, a socket without a compositor" "$wayland_gone" QT_QPA_PLATFORM=wayland \
    WAYLAND_DISPLAY=zorvel-gone XDG_RUNTIME_DIR="$runtime"
check "Wayland forced, no runtime folder" "$wayland_no_runtime" QT_QPA_PLATFORM=wayland
check "Wayland session, neither display there" "$x9999" XDG_SESSION_TYPE=wayland \
    WAYLAND_DISPLAY=zorvel-none DISPLAY=:9999
check "Wayland, then X11: neither there" "$x9999" "QT_QPA_PLATFORM=wayland;xcb" \
    XDG_RUNTIME_DIR="$runtime" DISPLAY=:9999
check "unknown platform plugin" "$name: there is no Qt platform plugin \"nosuch\"; $choose" \
    QT_QPA_PLATFORM=nosuch DISPLAY=:9999
check "unknown plugin first, no display after" "$x9999" "QT_QPA_PLATFORM=nosuch;xcb" \
    DISPLAY=:9999
exit $failed
