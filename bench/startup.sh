#!/usr/bin/env bash
# Start-up time: Corvane opening a vault of 50,000 readings and an empty
# vault (one profile, nothing recorded), beside an empty Qt Widgets window,
# each from process start to its first frame, under the same display and
# session bus. The keyring, vaults and settings live in HOMEs of their own
# under the build folder, never the user's; both vaults share the keyring.
# Usage: bench/startup.sh [runs]   (default 10)
# BENCH_BUILD names another build folder (default build/bench); BENCH_JOBS
# the jobs it builds with (default 3).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BENCH_BUILD:-$root/build/bench}"

if [ "${1:-}" != "--in-session" ]; then
    runs="${1:-10}"
    if [ ! -f "$build/build.ninja" ]; then
        cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DCORVANE_BUILD_TESTS=OFF -DCORVANE_BUILD_BENCH=ON
    fi
    cmake --build "$build" -j "${BENCH_JOBS:-3}" \
        --target bench_startup_corvane bench_startup_empty bench_make_vault
    export HOME="$build/startup-home"
    export XDG_RUNTIME_DIR="$build/startup-runtime"
    mkdir -p "$HOME" "$build/startup-home-empty" && mkdir -p -m 700 "$XDG_RUNTIME_DIR"
    # The folders follow HOME alone, so each vault stays in its own.
    unset DBUS_SESSION_BUS_ADDRESS DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM \
        XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME
    # A session bus, the keyring and Xvfb, as scripts/run.sh gives the app.
    exec "$root/scripts/launch.sh" "$0" --in-session "$runs"
fi

runs="$2"
empty_window="$build/bench/startup/bench_startup_empty"
corvane="$build/app/bench_startup_corvane" # beside corvane, with the shipped catalogue
empty_home="$build/startup-home-empty"
"$build/app/bench_make_vault"
HOME="$empty_home" "$build/app/bench_make_vault" --empty

first_frame() {
    BENCH_START_NS="$(date +%s%N)" "$@" 2>/dev/null | sed -n 's/^first frame: \([0-9.]*\) ms$/\1/p'
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# One unmeasured start each, so all read their libraries from the page cache.
first_frame "$empty_window" >/dev/null
first_frame "$corvane" >/dev/null
HOME="$empty_home" first_frame "$corvane" >/dev/null
empty_times=()
full_times=()
bare_times=()
for ((i = 0; i < runs; i++)); do
    empty_times+=("$(first_frame "$empty_window")")
    full_times+=("$(first_frame "$corvane")")
    bare_times+=("$(HOME="$empty_home" first_frame "$corvane")")
done
empty_median="$(printf '%s\n' "${empty_times[@]}" | median)"
full_median="$(printf '%s\n' "${full_times[@]}" | median)"
bare_median="$(printf '%s\n' "${bare_times[@]}" | median)"
echo "empty Qt Widgets window: ${empty_times[*]} ms (median $empty_median)"
echo "Corvane, 50,000 readings: ${full_times[*]} ms (median $full_median)"
echo "Corvane, empty vault: ${bare_times[*]} ms (median $bare_median)"
ratio() { awk -v c="$1" -v e="$empty_median" -v g="$2" -v n="$3" 'BEGIN { printf "ratio, %s: %.2f (goal: at most %s)\n", n, c / e, g }'; }
ratio "$full_median" 3 "50,000 readings"
ratio "$bare_median" 2 "empty vault"
