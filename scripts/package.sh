#!/usr/bin/env bash
# Builds the Debian package (preset "package") and prints its path.
#   scripts/package.sh
# Progress goes to stderr; stdout holds only the path of the .deb.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/deps.sh build package >&2

dir=$(cmake -DPRESET=package -P scripts/preset-binary-dir.cmake)
./scripts/configure.sh package >&2
cmake --build --preset package --parallel "$(nproc)" >&2

rm -f "$dir"/zorvel_*.deb
cpack --preset package >&2

debs=("$dir"/zorvel_*.deb)
if ((${#debs[@]} != 1)) || [[ ! -f ${debs[0]} ]]; then
    echo "package.sh: no package was built" >&2
    exit 1
fi
realpath "${debs[0]}"
