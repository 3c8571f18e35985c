#!/usr/bin/env bash
# Builds everything with AddressSanitizer, UndefinedBehaviorSanitizer and
# LeakSanitizer (build-asan/) and runs the whole test suite there. Any finding
# stops the test that made it, so the suite fails.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/deps.sh build run test

jobs=$(nproc)
cmake --preset asan >/dev/null
cmake --build --preset asan --parallel "$jobs"

export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
# Only leaks inside system libraries are suppressed, each with its reason in the file.
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=1"
ctest --preset asan --parallel "$jobs"
