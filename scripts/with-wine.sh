#!/usr/bin/env bash
# Runs a command with a Windows desktop of its own: a private virtual screen
# (Xvfb, 1280 x 1024) and a new Wine prefix in PREFIX whose virtual desktop,
# drawn on that screen, frames the windows as Windows does and keeps the focus.
#   [ZORVEL_WINE_DPI=144] scripts/with-wine.sh PREFIX COMMAND [ARGS...]
# DISPLAY and WINEPREFIX are set for the command; ZORVEL_WINE_DPI gives the
# desktop a text scale (144 for 150 %, 192 for 200 %). Exits with the
# command's status; Wine and the screen end with it.
set -euo pipefail
prefix=$1
shift

xvfb_log=$(mktemp)
exec 3< <(exec Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp 2>"$xvfb_log")
xvfb=$!
read -r display <&3 || { cat "$xvfb_log" >&2; exit 1; }
export DISPLAY=:$display
# Wine's menu builder would copy an installer's shortcuts into this machine's
# own menus: not here.
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
cleanup() {
    wineserver -k 2>/dev/null || true
    kill "$xvfb" 2>/dev/null || true
    rm -f "$xvfb_log"
}
trap cleanup EXIT
rm -rf "$WINEPREFIX"
timeout 300 wineboot -i >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1280x1024 /f >/dev/null 2>&1
if [[ -n ${ZORVEL_WINE_DPI:-} ]]; then
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$ZORVEL_WINE_DPI" /f \
        >/dev/null 2>&1
fi
wineserver -w
status=0
"$@" || status=$?
exit "$status"
