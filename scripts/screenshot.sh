#!/usr/bin/env bash
# Makes doc/screenshot.png: the window, with its frame, after Run with the
# initial date, on a virtual desktop; and the same on dense desktops of 144 and
# 192 dpi (150 % and 200 %), doc/screenshot-144dpi.png and doc/screenshot-192dpi.png;
# and under GNOME's and KDE's window managers, doc/screenshot-mutter.png and
# doc/screenshot-kwin.png.
#   scripts/screenshot.sh
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ ${1:-} != --inside ]]; then
    ./scripts/deps.sh build run test
    ./scripts/configure.sh default >/dev/null
    cmake --build --preset default --parallel "$(nproc)"
    ./scripts/with-desktop.sh "$0" --inside 96 doc/screenshot.png 144 doc/screenshot-144dpi.png \
        192 doc/screenshot-192dpi.png
    ZORVEL_WM=mutter ./scripts/with-desktop.sh "$0" --inside 96 doc/screenshot-mutter.png
    ZORVEL_WM=kwin_x11 ./scripts/with-desktop.sh "$0" --inside 96 doc/screenshot-kwin.png
    exit
fi
shift

title="Zorvel - Характеристика человека"
program=
binary=$(cmake -DPRESET=default -P scripts/preset-binary-dir.cmake)
trap '[[ -n $program ]] && kill $program 2>/dev/null || true' EXIT

# shot DPI FILE: the window at a desktop's text scale, set as desktops set it.
shot() {
    echo "Xft.dpi: $1" | xrdb -merge
    "$binary/Zorvel" &
    program=$!
    local window=
    for _ in $(seq 200); do
        window=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n1) && [[ -n $window ]] && break
        sleep 0.05
    done
    [[ -n $window ]] || { echo "screenshot.sh: the window did not appear" >&2; exit 1; }
    xdotool windowactivate --sync "$window"
    # The focus starts in the day field; Tab three times reaches Run.
    xdotool key --delay 50 Tab Tab Tab space
    # Let the pointer rest outside the window and the picture repaint.
    xdotool mousemove 1279 1023
    sleep 1
    # From the screen itself: a compositing window manager (KWin) draws the
    # frame where the frame's own window shows nothing.
    # The client area grown by the frame the window manager says it drew.
    local geometry
    geometry=$({
        xprop -id "$window" _NET_FRAME_EXTENTS
        xwininfo -id "$window"
    } | awk -F'[=,:] *' '/_NET_FRAME_EXTENTS/ { l = $2; r = $3; t = $4; b = $5 }
            /Absolute upper-left X/ { x = $2 } /Absolute upper-left Y/ { y = $2 }
            /Width:/ { w = $2 } /Height:/ { h = $2 }
            END { printf "%dx%d+%d+%d", w + l + r, h + t + b, x - l, y - t }')
    import -window root -crop "$geometry" +repage "$2"
    echo "$2: $(identify -format '%wx%h' "$2")"
    kill "$program"
    wait "$program" 2>/dev/null || true
    program=
}

while (($#)); do
    shot "$1" "$2"
    shift 2
done
