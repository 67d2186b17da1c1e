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
bin="$build/app"
"$bin/bench_make_vault"

first_frame() {
    BENCH_START_NS="$(date +%s%N)" "$@" 2>/dev/null | sed -n 's/^first frame: \([0-9.]*\) ms$/\1/p'
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# One unmeasured start each, so both read their libraries from the page cache.
first_frame "$bin/bench_startup_empty" >/dev/null
first_frame "$bin/bench_startup_corvane" >/dev/null
empty=()
corvane=()
for ((i = 0; i < runs; i++)); do
    empty+=("$(first_frame "$bin/bench_startup_empty")")
    corvane+=("$(first_frame "$bin/bench_startup_corvane")")
done
empty_median="$(printf '%s\n' "${empty[@]}" | median)"
corvane_median="$(printf '%s\n' "${corvane[@]}" | median)"
echo "empty Qt Widgets window: ${empty[*]} ms (median $empty_median)"
echo "Corvane, 50,000 readings: ${corvane[*]} ms (median $corvane_median)"
awk -v c="$corvane_median" -v e="$empty_median" 'BEGIN { printf "ratio: %.2f (goal: at most 2)\n", c / e }'
