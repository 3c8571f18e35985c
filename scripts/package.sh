#!/usr/bin/env bash
# Builds the Debian package in build-pkg/ and prints its path.
#   scripts/package.sh
# Progress goes to stderr; stdout holds only the path of the .deb.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/deps.sh build package >&2

cmake -S . -B build-pkg -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORVEL_BUILD_TESTS=OFF >&2
cmake --build build-pkg --parallel "$(nproc)" >&2

rm -f build-pkg/zorvel_*.deb
(cd build-pkg && cpack -G DEB) >&2

debs=(build-pkg/zorvel_*.deb)
if ((${#debs[@]} != 1)) || [[ ! -f ${debs[0]} ]]; then
    echo "package.sh: no package was built" >&2
    exit 1
fi
realpath "${debs[0]}"
