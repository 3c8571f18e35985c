#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the normal
# build, the same suite under the sanitizers, the fuzz targets for a bounded
# time, and the installation and Debian package.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/deps.sh build run test

jobs=$(nproc)
./scripts/configure.sh default
cmake --build --preset default --parallel "$jobs"
ctest --preset default --parallel "$jobs"

./scripts/test-sanitize.sh
./scripts/test-fuzz.sh
./scripts/test-package.sh
