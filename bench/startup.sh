#!/usr/bin/env bash
# Start-up time: Corvane opening a vault of 50,000 readings, beside an empty
# Qt Widgets window, both from process start to their first frame, under the
# same display and session bus. The keyring, vault and settings live in a
# HOME of their own under the build folder, never the user's.
# Usage: bench/startup.sh [runs]   (default 10)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/bench"

if [ "${1:-}" != "--in-session" ]; then
    runs="${1:-10}"
    if [ ! -f "$build/build.ninja" ]; then
        cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DCORVANE_BUILD_TESTS=OFF -DCORVANE_BUILD_BENCH=ON
    fi
    cmake --build "$build" -j "$(nproc)" \
        --target bench_startup_corvane bench_startup_empty bench_make_vault
    export HOME="$build/startup-home"
    export XDG_RUNTIME_DIR="$build/startup-runtime"
    mkdir -p "$HOME" && mkdir -p -m 700 "$XDG_RUNTIME_DIR"
    unset DBUS_SESSION_BUS_ADDRESS DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
    # A session bus, the keyring and Xvfb, as scripts/run.sh gives the app.
    exec "$root/scripts/launch.sh" "$0" --in-session "$runs"
fi

runs="$2"
empty_window="$build/bench/startup/bench_startup_empty"
corvane="$build/app/bench_startup_corvane" # beside corvane, with the shipped catalogue
"$build/app/bench_make_vault"

first_frame() {
    BENCH_START_NS="$(date +%s%N)" "$@" 2>/dev/null | sed -n 's/^first frame: \([0-9.]*\) ms$/\1/p'
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# One unmeasured start each, so both read their libraries from the page cache.
first_frame "$empty_window" >/dev/null
first_frame "$corvane" >/dev/null
empty_times=()
corvane_times=()
for ((i = 0; i < runs; i++)); do
    empty_times+=("$(first_frame "$empty_window")")
    corvane_times+=("$(first_frame "$corvane")")
done
empty_median="$(printf '%s\n' "${empty_times[@]}" | median)"
corvane_median="$(printf '%s\n' "${corvane_times[@]}" | median)"
echo "empty Qt Widgets window: ${empty_times[*]} ms (median $empty_median)"
echo "Corvane, 50,000 readings: ${corvane_times[*]} ms (median $corvane_median)"
awk -v c="$corvane_median" -v e="$empty_median" 'BEGIN { printf "ratio: %.2f (goal: at most 2)\n", c / e }'
