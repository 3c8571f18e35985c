#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and the sanitizers (preset "fuzz",
# in build-fuzz/) and runs each for a bounded time on a copy of its seed
# corpus. Fails on any finding; the input that caused it is kept under
# build-fuzz/findings/.
#   FUZZ_SECONDS=N scripts/test-fuzz.sh    (default 10 seconds per target)
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/deps.sh build run fuzz

seconds=${FUZZ_SECONDS:-10}
targets=(fuzz_strtoint fuzz_run fuzz_catalogue fuzz_textunit)

build=$(cmake -DPRESET=fuzz -P scripts/preset-binary-dir.cmake)
./scripts/configure.sh fuzz >/dev/null
cmake --build --preset fuzz --parallel "$(nproc)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
findings=$build/findings
mkdir -p "$findings"

export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
symbolizer=$(command -v llvm-symbolizer-14 || command -v llvm-symbolizer || true)
[[ -n "$symbolizer" ]] && export ASAN_SYMBOLIZER_PATH="$symbolizer"

failed=0
for target in "${targets[@]}"; do
    corpus="$work/corpus/$target"
    mkdir -p "$corpus" "$work/artifacts"
    cp -r "fuzz/corpus/$target/." "$corpus/"
    log="$work/$target.log"
    # The first directory receives new inputs; the repository's seeds stay as they are.
    if "$build/fuzz/$target" "$corpus" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$work/artifacts/$target-" >"$log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        echo "$target: ok, ${runs:-?} inputs in ${seconds} s, no finding"
    else
        failed=1
        kept=()
        for artifact in "$work/artifacts/$target-"*; do
            [[ -e "$artifact" ]] || continue
            cp "$artifact" "$findings/"
            kept+=("$findings/$(basename "$artifact")")
        done
        cp "$log" "$findings/$target.log"
        echo "$target: FINDING, input ${kept[*]:-(none written)}, log $findings/$target.log"
        grep -E '^(\*\*\*|==[0-9]+==ERROR|SUMMARY)|runtime error' "$log" | head -5 | sed 's/^/    /'
    fi
done
exit "$failed"
