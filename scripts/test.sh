#!/usr/bin/env bash
# Installs what is missing, builds Corvane with the sanitizers and runs every test.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"
build="$root/build/test"
jobs="$(nproc)"
if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja \
        -DCMAKE_BUILD_TYPE=Debug -DCORVANE_SANITIZE=ON -DCORVANE_BUILD_TESTS=ON
fi
cmake --build "$build" -j "$jobs"
export QT_QPA_PLATFORM=offscreen
# A small quarantine: with the default 256 MB every allocation touched fresh
# pages, and the database key derivation (one allocation per round) made each
# test that opens a vault several times slower.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1:quarantine_size_mb=16"
export LSAN_OPTIONS="suppressions=$root/app/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$build"
ctest --output-on-failure -j "$jobs" --timeout 200
