#!/usr/bin/env bash
# Builds the Windows program, its tests and its installer on Debian 13, and
# tests them under Wine on a private virtual screen (scripts/with-wine.sh):
#   scripts/test-windows.sh [CTEST ARGS...]
# Qt for Windows comes from scripts/windows-qt.sh (made once, then kept). The
# build is in build-windows/; the artefacts (Zorvel.exe, the portable zip, the
# setup wizard and the MSI) go to dist/. Wine's prefix is made anew under
# build-windows/wine, with Wine's virtual desktop on a private Xvfb. The QtTest
# suite runs in parallel, then the end-to-end tests one at a time: they share
# the desktop.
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
build=$PWD/build-windows
qt=$(./scripts/windows-qt.sh "$build")

"$qt/bin/qt-cmake" -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORVEL_WERROR=ON \
    -DQT_SKIP_AUTO_PLUGIN_INCLUSION=OFF -DZORVEL_BUILD_TESTS=ON --no-warn-unused-cli \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$PWD/tests/windows/wine-run.sh" \
    -DZORVEL_DIST_DIR="$PWD/dist" >/dev/null
cmake --build "$build" --parallel "$(nproc)"

# The tests run on a Windows desktop of their own (scripts/with-wine.sh).
if (($#)); then
    exec ./scripts/with-wine.sh "$build/wine" \
        ctest --test-dir "$build" --output-on-failure --no-tests=error "$@"
fi
exec ./scripts/with-wine.sh "$build/wine" bash -c '
    set -e
    ctest --test-dir "$1" --output-on-failure --no-tests=error --parallel "$(nproc)" --label-exclude e2e
    ctest --test-dir "$1" --output-on-failure --no-tests=error --label-regex e2e
' _ "$build"
