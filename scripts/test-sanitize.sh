#!/usr/bin/env bash
# Builds everything with AddressSanitizer, UndefinedBehaviorSanitizer and
# LeakSanitizer (preset "asan", in build-asan/) and runs the whole test suite
# there. Any finding stops the test that made it, so the suite fails: the test
# preset sets the sanitizers' options; only leaks inside system libraries are
# suppressed, each with its reason in tests/lsan.supp.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/deps.sh build run test

jobs=$(nproc)
./scripts/configure.sh asan >/dev/null
cmake --build --preset asan --parallel "$jobs"
ctest --preset asan --parallel "$jobs"
