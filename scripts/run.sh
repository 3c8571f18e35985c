#!/usr/bin/env bash
# Installs what is missing, builds the program (preset "default", in build/)
# and starts it.
#   scripts/run.sh
# A build/ made before with another generator is reused as it is. Without a
# display the program says so in one line and how to get one.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/deps.sh build run

./scripts/configure.sh default >/dev/null
cmake --build --preset default --parallel "$(nproc)"
exec "$(cmake -DPRESET=default -P scripts/preset-binary-dir.cmake)/Zorvel"
