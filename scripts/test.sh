#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the normal
# build, the same suite under the sanitizers, the fuzz targets for a bounded
# time, and the installation and Debian package.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/deps.sh build run test

jobs=$(nproc)
cmake -S . -B build -G Ninja -DZORVEL_WERROR=ON
cmake --build build --parallel "$jobs"
ctest --test-dir build --output-on-failure --parallel "$jobs"

./scripts/test-sanitize.sh
./scripts/test-fuzz.sh
./scripts/test-package.sh
