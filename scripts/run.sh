#!/usr/bin/env bash
# Installs what is missing, builds Corvane and starts it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"
build="$root/build/release"
if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_BUILD_TESTS=OFF
fi
cmake --build "$build" -j "$(nproc)" --target corvane
"$root/scripts/install-desktop-entry.sh" "$build/app/corvane" || true
exec "$root/scripts/launch.sh" "$build/app/corvane" "$@"
