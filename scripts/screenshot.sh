#!/usr/bin/env bash
# Makes doc/screenshot.png: the window, with its frame, after Run with the
# initial date, on a virtual desktop.
#   scripts/screenshot.sh
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ ${1:-} != --inside ]]; then
    ./scripts/deps.sh build run test
    ./scripts/configure.sh default >/dev/null
    cmake --build --preset default --parallel "$(nproc)"
    exec ./scripts/with-desktop.sh "$0" --inside
fi

title="Zorvel - Характеристика человека"
"$(cmake -DPRESET=default -P scripts/preset-binary-dir.cmake)/Zorvel" &
program=$!
trap 'kill $program 2>/dev/null || true' EXIT

window=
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
import -window "$window" -frame doc/screenshot.png
echo "doc/screenshot.png: $(identify -format '%wx%h' doc/screenshot.png)"
