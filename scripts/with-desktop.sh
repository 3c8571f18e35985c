#!/usr/bin/env bash
# Runs a command on a private virtual desktop: Xvfb, a session bus with the
# accessibility bus, and a window manager (openbox, or ZORVEL_WM: mutter,
# kwin_x11, xfwm4, metacity, icewm, fluxbox, twm, or none for the bare X
# server).
#   [ZORVEL_WM=NAME] scripts/with-desktop.sh COMMAND [ARGS...]
# Every run gets a display, buses and configuration of its own, so several runs
# can go on side by side. Exits with the command's status, or with 77 after one
# line on stderr when a tool that the desktop needs is not installed.
set -euo pipefail

missing=()
need() { command -v "$1" >/dev/null 2>&1 || missing+=("$1 (package $2)"); }
need Xvfb xvfb
need dbus-launch dbus-x11
need dbus-send dbus-bin
wm=${ZORVEL_WM:-openbox}
case $wm in
mutter) wm_command=(mutter --x11 --replace) wm_package=mutter ;;
kwin_x11) wm_command=(kwin_x11 --replace) wm_package=kwin-x11 ;;
xfwm4 | metacity | icewm | fluxbox | openbox | twm) wm_command=("$wm") wm_package=$wm ;;
none) wm_command=() ;;
*)
    echo "with-desktop.sh: unknown window manager '$wm'" >&2
    exit 2
    ;;
esac
((${#wm_command[@]} == 0)) || need "${wm_command[0]}" "$wm_package"
need xprop x11-utils
atspi_launcher=/usr/libexec/at-spi-bus-launcher
[[ -x $atspi_launcher ]] || missing+=("$atspi_launcher (package at-spi2-core)")
if ((${#missing[@]})); then
    echo "with-desktop.sh: no virtual desktop, missing: ${missing[*]}; install them with scripts/deps.sh test" >&2
    exit 77
fi

workdir=$(mktemp -d "${TMPDIR:-/tmp}/zorvel-desktop.XXXXXX")
pids=()
session_bus_pid=
cleanup() {
    local pid i
    # The last started first: the window manager before its X server. One
    # that does not end on SIGTERM within a second (xfwm4 at times) is killed.
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
    [[ -n "$session_bus_pid" ]] && kill "$session_bus_pid" 2>/dev/null || true
    for pid in "${pids[@]}"; do
        for _ in $(seq 40); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.025
        done
        kill -KILL "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$workdir"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# Shows a helper's log and gives up.
fail() {
    echo "with-desktop.sh: $1" >&2
    [[ -n "${2:-}" && -s "$2" ]] && sed 's/^/    /' "$2" >&2
    exit 1
}

# Xvfb picks a free display itself and writes its number once it accepts clients.
# The file exists before Xvfb starts: the background job opens it only when it
# gets to run, and the loop below may read first.
: >"$workdir/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset \
    3>"$workdir/display" >"$workdir/xvfb.log" 2>&1 &
pids+=($!)
display=
for _ in $(seq 800); do
    if [[ -s $workdir/display ]]; then
        display=$(tr -dc 0-9 <"$workdir/display")
        [[ -n "$display" ]] && break
    fi
    kill -0 "${pids[0]}" 2>/dev/null || break
    sleep 0.025
done
[[ -n "$display" ]] || fail "Xvfb did not start" "$workdir/xvfb.log"
export DISPLAY=":$display"
unset WAYLAND_DISPLAY AT_SPI_BUS_ADDRESS SESSION_MANAGER

# Private runtime and configuration folders: nothing of the user's desktop leaks in.
mkdir -m 700 "$workdir/runtime" "$workdir/config"
export XDG_RUNTIME_DIR="$workdir/runtime"
export XDG_CONFIG_HOME="$workdir/config"
[[ -n "${LANG:-}${LC_ALL:-}" ]] || export LANG=C.UTF-8

eval "$(dbus-launch --sh-syntax)"
session_bus_pid=$DBUS_SESSION_BUS_PID
export DBUS_SESSION_BUS_ADDRESS

"$atspi_launcher" --launch-immediately >"$workdir/atspi.log" 2>&1 &
pids+=($!)
if ((${#wm_command[@]})); then
    "${wm_command[@]}" >"$workdir/wm.log" 2>&1 &
    pids+=($!)
fi

# Wait until the accessibility bus is announced and the window manager owns the screen.
bus_up=false
for _ in $(seq 800); do
    if dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
        org.a11y.Bus.GetAddress >/dev/null 2>&1; then
        bus_up=true
        break
    fi
    sleep 0.025
done
$bus_up || fail "the accessibility bus did not start" "$workdir/atspi.log"
# twm sets no EWMH property; it colours the root's _MIT_PRIORITY_COLORS once
# it has taken the screen.
wm_owns_screen() {
    case $wm in
    none) true ;;
    twm) xprop -root _MIT_PRIORITY_COLORS 2>/dev/null | grep -q ' = ' ;;
    *) xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' ;;
    esac
}
wm_up=false
for _ in $(seq 800); do
    if wm_owns_screen; then
        wm_up=true
        break
    fi
    sleep 0.025
done
$wm_up || fail "$wm did not start" "$workdir/wm.log"

export QT_QPA_PLATFORM=xcb
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
set +e
"$@"
status=$?
set -e
exit $status
