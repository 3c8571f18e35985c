#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the normal
# build (and the same sources built with clang), the same suite under the
# sanitizers, the fuzz targets for a bounded time, the installation and
# Debian package, and on Debian 13 the Windows program under Wine
# (scripts/test-windows.sh, its artefacts in dist/); then all of it again in a
# Debian 13 root (scripts/test-root.sh; on Debian 13, in a Debian 12 root),
# unless ZORVEL_TEST_OTHER_RELEASE=0. Each part's time is printed.
set -euo pipefail
cd "$(dirname "$0")/.."

release=$(. /etc/os-release && echo "${VERSION_ID%%.*}")
step() {
    local name=$1 start=$SECONDS
    shift
    "$@"
    echo "test.sh: $name on Debian $release took $((SECONDS - start)) s"
}
default_suite() {
    ./scripts/configure.sh default
    cmake --build --preset default --parallel "$jobs"
    ctest --preset default --parallel "$jobs"
}
# The same sources with the other compiler: clang warns of things GCC does not.
clang_build() {
    ./scripts/configure.sh clang >/dev/null
    cmake --build --preset clang --parallel "$jobs"
}

./scripts/deps.sh build run test fuzz

jobs=$(nproc)
step "build and ctest" default_suite
step "clang build" clang_build
step "sanitizers" ./scripts/test-sanitize.sh
step "fuzzing" ./scripts/test-fuzz.sh
step "package" ./scripts/test-package.sh
# Qt for Windows is made from Debian 13's own Qt source.
if ((release >= 13)); then
    step "Windows program" ./scripts/test-windows.sh
fi

if [[ ${ZORVEL_TEST_OTHER_RELEASE:-1} != 0 ]]; then
    if ((release >= 13)); then other=bookworm; else other=trixie; fi
    step "the whole suite in a $other root" ./scripts/test-root.sh "$other"
fi
