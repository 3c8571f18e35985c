#!/usr/bin/env bash
# Makes doc/screenshot-windows.png: the Windows program, with the frame Wine
# draws as Windows does, after Run with the initial date, under Wine's
# virtual desktop on a private virtual screen. On Debian 13, after
# scripts/test-windows.sh has built dist/Zorvel.exe; on Debian 12:
#   scripts/test-root.sh trixie ./scripts/screenshot-windows.sh [DPI FILE]
# With a DPI (144 for 150 %, 192 for 200 %) the desktop has that text scale,
# and the picture goes to FILE.
set -euo pipefail
cd "$(dirname "$0")/.."
dpi=${1:-96} out=${2:-doc/screenshot-windows.png}
[[ -x dist/Zorvel.exe ]] || { echo "screenshot-windows.sh: no dist/Zorvel.exe; run scripts/test-windows.sh" >&2; exit 1; }

if [[ ${3:-} != --inside ]]; then
    shots=$(mktemp -d)
    trap 'rm -rf "$shots"' EXIT
    ZORVEL_WINE_DPI=$dpi ./scripts/with-wine.sh "$shots/wine" "$0" "$dpi" "$out" --inside "$shots"
    exit
fi
shots=$4

# The desktop alone, then the window on it: what differs from the first.
timeout 120 wine explorer /desktop=Default,1280x1024 >/dev/null 2>&1 &
sleep 3
import -window root "$shots/desktop.png"
timeout 120 wine dist/Zorvel.exe &
shown() { [[ $(compare -metric AE "$shots/desktop.png" "$1" null: 2>&1 || true) != 0 ]]; }
for _ in $(seq 100); do
    import -window root "$shots/now.png"
    shown "$shots/now.png" && break
    sleep 0.2
done
# The focus starts in the day field; three Enters reach «Пуск», a fourth runs it.
sleep 1
xdotool key --delay 100 Return Return Return Return
xdotool mousemove 1279 1023
sleep 1
import -window root "$shots/after.png"
convert "$shots/after.png" -trim +repage "$out"
echo "$out: $(identify -format '%wx%h' "$out")"
