#!/usr/bin/env bash
# Installs what is missing, builds the program in build/ and starts it.
#   scripts/run.sh
# Without a display the program says so in one line and how to get one.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/deps.sh build run

cmake -S . -B build -G Ninja -DZORVEL_WERROR=ON >/dev/null
cmake --build build --parallel "$(nproc)"
exec ./build/Zorvel
