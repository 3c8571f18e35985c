#!/usr/bin/env bash
# Configures a CMake preset of CMakePresets.json in its binary directory.
#   scripts/configure.sh PRESET [CMAKE ARGS...]
# A directory configured before with another generator (a plain
# `cmake -S . -B build` makes Unix Makefiles) keeps that generator: CMake
# refuses to switch one, so the preset's generator is overridden for it and
# everything else the preset sets still holds.
set -euo pipefail
cd "$(dirname "$0")/.."

preset=${1:?usage: scripts/configure.sh PRESET [CMAKE ARGS...]}
shift
dir=$(cmake -DPRESET="$preset" -P scripts/preset-binary-dir.cmake)
generator=()
if [[ -f $dir/CMakeCache.txt ]]; then
    existing=$(sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' "$dir/CMakeCache.txt")
    [[ -n $existing ]] && generator=(-G "$existing")
fi
exec cmake --preset "$preset" "${generator[@]}" "$@"
