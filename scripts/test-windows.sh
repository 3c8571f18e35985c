#!/usr/bin/env bash
# Builds the Windows program, its tests and its installer on Debian 13, and
# tests them under Wine on a private virtual screen:
#   scripts/test-windows.sh [CTEST ARGS...]
# Qt for Windows comes from scripts/windows-qt.sh (made once, then kept). The
# build is in build-windows/; the artefacts (Zorvel.exe, the portable zip and
# the MSI) go to dist/. Wine's prefix is made anew under build-windows/wine,
# with Wine's virtual desktop on a private Xvfb. The QtTest suite runs in
# parallel, then the end-to-end tests one at a time: they share the desktop.
# With CTEST ARGS (-R wine_e2e_boxes), CTest runs with those alone.
set -euo pipefail
cd "$(dirname "$0")/.."

release=$(. /etc/os-release && echo "${VERSION_ID%%.*}")
if ((release < 13)); then
    echo "test-windows.sh: Qt for Windows is made from Debian 13's Qt; on Debian $release run" \
        "scripts/test-root.sh trixie ./scripts/test-windows.sh" >&2
    exit 2
fi
./scripts/deps.sh build windows test
qt=$(./scripts/windows-qt.sh)
build=$PWD/build-windows

"$qt/bin/qt-cmake" -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORVEL_WERROR=ON \
    -DQT_SKIP_AUTO_PLUGIN_INCLUSION=OFF -DZORVEL_BUILD_TESTS=ON --no-warn-unused-cli \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$PWD/tests/windows/wine-run.sh" \
    -DZORVEL_DIST_DIR="$PWD/dist" >/dev/null
cmake --build "$build" --parallel "$(nproc)"

# A virtual screen of the run's own, and Wine's virtual desktop on it: the
# desktop draws the windows' frames as Windows does and keeps the focus.
xvfb_log=$(mktemp)
exec 3< <(exec Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp 2>"$xvfb_log")
xvfb=$!
read -r display <&3 || { cat "$xvfb_log" >&2; exit 1; }
export DISPLAY=:$display
# Wine's menu builder would copy the installer's Start-menu shortcut into this
# machine's own menus: not in a test.
export WINEPREFIX=$build/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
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
wineserver -w

if (($#)); then
    ctest --test-dir "$build" --output-on-failure --no-tests=error "$@"
    exit
fi
ctest --test-dir "$build" --output-on-failure --no-tests=error --parallel "$(nproc)" --label-exclude e2e
ctest --test-dir "$build" --output-on-failure --no-tests=error --label-regex e2e
