#!/usr/bin/env bash
# The Windows program's sizes and start-up against the floor, a bare Qt window
# built the same way (static, optimised with the Qt it links, stripped), under
# Wine on a private Windows desktop; prints one table. Debian 13 only; from
# Debian 12: scripts/test-root.sh trixie bench/run-windows.sh
#   bench/run-windows.sh            RUNS=31 bench/run-windows.sh   (default 21)
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/deps.sh build windows
build=$PWD/build-windows-bench
qt=$(./scripts/windows-qt.sh "$build")
runs=${RUNS:-21}
"$qt/bin/qt-cmake" -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORVEL_BUILD_TESTS=OFF \
    -DZORVEL_BUILD_BENCH=ON -DQT_SKIP_AUTO_PLUGIN_INCLUSION=OFF -DZORVEL_DIST_DIR="$build/dist" \
    --no-warn-unused-cli >/dev/null
cmake --build "$build" --parallel "$(nproc)" >/dev/null
x86_64-w64-mingw32-strip --strip-all -o "$build/dist/floor.exe" "$build/floor.exe"

version=$(sed -n 's/^project(Zorvel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
mb() { awk -v b="$(stat -c %s "$1")" 'BEGIN { printf "%.2f MB", b / 1e6 }'; }
within() { (($(stat -c %s "$1") <= $2 * 1000000)) && echo yes || echo NO; }
row() { printf '%-34s %-12s %-12s %-10s %s\n' "$@"; }

echo "Start-up under Wine ($runs runs each, interleaved)..." >&2
# A file's Windows path: Wine shows the whole file system as drive Z:.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
times=$(./scripts/with-wine.sh "$build/wine" wine "$build/winstartup.exe" "$runs" \
    "$(windows_path "$build/dist/Zorvel.exe")" "$(windows_path "$build/dist/floor.exe")" | tr -d '\r')
read -r _ zms zmin < <(grep -i '^zorvel\.exe ' <<<"$times")
read -r _ fms fmin < <(grep -i '^floor\.exe ' <<<"$times")
ratio=$(awk -v z="$zms" -v f="$fms" 'BEGIN { printf "%.2f", z / f }')

row "name" "value" "floor" "target" "met?"
row "Zorvel.exe" "$(mb "$build/dist/Zorvel.exe")" "$(mb "$build/dist/floor.exe")" "<= 12 MB" \
    "$(within "$build/dist/Zorvel.exe" 12)"
for file in "Zorvel-$version-setup.exe" "Zorvel-$version-windows-x64.zip" "Zorvel-$version-x64.msi"; do
    row "$file" "$(mb "$build/dist/$file")" "" "<= 6 MB" "$(within "$build/dist/$file" 6)"
done
row "Start-up to the window up (median)" "$zms ms" "$fms ms" "<= 1.0 x floor" \
    "$(awk -v r="$ratio" 'BEGIN { print (r <= 1.0 ? "yes" : "NO") }') ($ratio)"
echo "(fastest start: the program $zmin ms, the floor $fmin ms)"
