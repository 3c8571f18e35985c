#!/usr/bin/env bash
# The scripts' way into the CMake presets, on a copy of the project's presets
# and scripts with a small project of its own (configuring is quick there):
#  - scripts/preset-binary-dir.cmake names, for every configure preset, the
#    directory CMake itself configures, also through "inherits" and macros;
#  - scripts/configure.sh configures each preset with the preset's generator,
#    and keeps the generator of a directory made before with another one
#    (a plain cmake -S . -B build), where cmake --preset alone refuses it.
#   tests/scripts/presets.sh SOURCE_DIR
set -euo pipefail
source_dir=$(realpath "$1")

fail() {
    echo "presets: FAIL: $*" >&2
    exit 1
}
work=$(mktemp -d "${TMPDIR:-/tmp}/zorvel-presets.XXXXXX")
trap 'rm -rf "$work"' EXIT

# A project with the given presets file, and the scripts under test.
make_project() {
    local dir=$1 presets=$2
    mkdir -p "$dir/scripts"
    cp "$source_dir/scripts/configure.sh" "$source_dir/scripts/preset-binary-dir.cmake" "$dir/scripts/"
    cp "$presets" "$dir/CMakePresets.json"
    cat >"$dir/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(presets_fixture NONE)
CMAKE
}
cache_value() { sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"; }
binary_dir() { cmake -DPRESET="$2" -P "$1/scripts/preset-binary-dir.cmake"; }

# The project's own presets: each one configured where the helper says, with
# its own generator.
project=$work/project
make_project "$project" "$source_dir/CMakePresets.json"
mapfile -t presets < <(cd "$project" && cmake --list-presets=configure | sed -n 's/^  "\([^"]*\)".*/\1/p')
((${#presets[@]} >= 2)) || fail "cmake --list-presets found ${#presets[@]} configure presets"
for preset in "${presets[@]}"; do
    dir=$(binary_dir "$project" "$preset")
    [[ ! -e $dir ]] || fail "$dir exists before preset $preset is configured"
    out=$("$project/scripts/configure.sh" "$preset" 2>&1) || fail "configure.sh $preset: $out"
    [[ -f $dir/CMakeCache.txt ]] || fail "preset $preset was not configured in $dir: $out"
    [[ $(cache_value "$dir" CMAKE_GENERATOR) == Ninja ]] ||
        fail "preset $preset: generator $(cache_value "$dir" CMAKE_GENERATOR), not Ninja"
    echo "preset $preset: ${dir#"$project"/}, Ninja"
done

# A build/ that a plain cmake -S . -B build made with Makefiles.
build=$(binary_dir "$project" default)
rm -rf "$build"
cmake -S "$project" -B "$build" -G "Unix Makefiles" >/dev/null
if (cd "$project" && cmake --preset default >/dev/null 2>&1); then
    fail "cmake --preset default accepted a Makefiles tree: the case below shows nothing"
fi
out=$("$project/scripts/configure.sh" default 2>&1) || fail "configure.sh default on a Makefiles tree: $out"
[[ $(cache_value "$build" CMAKE_GENERATOR) == "Unix Makefiles" ]] || fail "the Makefiles tree lost its generator"
[[ $(cache_value "$build" ZORVEL_WERROR) == ON ]] || fail "the preset's cache variables did not reach the Makefiles tree"
out=$(cd "$project" && cmake --build --preset default 2>&1) || fail "cmake --build --preset default: $out"
echo "a Makefiles build/: kept, the preset's variables set, built"

# Inheritance and the macros CMake expands in binaryDir.
cat >"$work/inherits.json" <<'JSON'
{
    "version": 6,
    "configurePresets": [
        {"name": "base", "hidden": true, "generator": "Ninja", "binaryDir": "${sourceDir}/out/${presetName}"},
        {"name": "other", "generator": "Ninja", "binaryDir": "${sourceParentDir}/${sourceDirName}-other"},
        {"name": "child", "inherits": "base"},
        {"name": "grandchild", "inherits": ["child", "other"]},
        {"name": "second", "inherits": ["other", "base"]}
    ]
}
JSON
inherits=$work/inherits
make_project "$inherits" "$work/inherits.json"
for preset in child grandchild second; do
    dir=$(binary_dir "$inherits" "$preset")
    out=$("$inherits/scripts/configure.sh" "$preset" 2>&1) || fail "configure.sh $preset: $out"
    [[ -f $dir/CMakeCache.txt ]] || fail "preset $preset: the helper names $dir, but CMake configured elsewhere: $out"
    echo "preset $preset: ${dir#"$work"/}"
done
[[ $(binary_dir "$inherits" grandchild) == "$inherits/out/grandchild" ]] || fail "grandchild's directory"
[[ $(binary_dir "$inherits" second) == "$work/inherits-other" ]] || fail "second's directory"
if binary_dir "$inherits" missing >/dev/null 2>&1; then
    fail "the helper names a directory for a preset that does not exist"
fi
echo "presets: all checks passed"
