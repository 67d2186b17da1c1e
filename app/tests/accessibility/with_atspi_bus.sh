#!/usr/bin/env bash
# Runs a command in the session a screen reader sees: a virtual X display, a
# private session bus with the accessibility bus and its registry, and Qt's
# accessibility bridge on. Nothing of the caller's desktop is touched.
set -euo pipefail

launcher=/usr/libexec/at-spi-bus-launcher
for tool in Xvfb dbus-run-session dbus-send "$launcher" /usr/bin/python3; do
    if ! command -v "$tool" >/dev/null; then
        echo "with_atspi_bus: $tool is missing (scripts/install-deps.sh installs it)" >&2
        exit 1
    fi
done
# The reader runs on the system's Python, which the package serves.
if ! /usr/bin/python3 -c 'import pyatspi' 2>/dev/null; then
    echo "with_atspi_bus: python3-pyatspi is missing (scripts/install-deps.sh installs it)" >&2
    exit 1
fi

if [ "${WITH_ATSPI_INNER:-}" != 1 ]; then
    export WITH_ATSPI_INNER=1
    exec dbus-run-session -- "$0" "$@"
fi

pids=()
runtime="$(mktemp -d)"
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    rm -rf "$runtime"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR="$runtime"

displayfile="$(mktemp)"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$displayfile" 2>/dev/null &
pids+=($!)
"$launcher" --launch-immediately >/dev/null 2>&1 &
pids+=($!)

for _ in $(seq 100); do
    if [ -s "$displayfile" ] && dbus-send --session --print-reply --dest=org.freedesktop.DBus \
        /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null \
        | grep -q 'boolean true'; then
        break
    fi
    sleep 0.05
done
display="$(head -n1 "$displayfile")"
rm -f "$displayfile"
if [ -z "$display" ]; then
    echo "with_atspi_bus: the virtual display did not start" >&2
    exit 1
fi

# The X keyboard library reads its keymap past a string's end under
# strict string checks; that is Debian's libxkbcommon, not the app.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}"
export ASAN_OPTIONS="${ASAN_OPTIONS//strict_string_checks=1/strict_string_checks=0}"
# Qt is not built with the sanitizer: the bridge reading a widget that was
# freed goes unseen while the freed memory still holds it. Freed memory is
# scribbled over, so such a read fails at once, as it does in a release
# build once the memory is reused.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}max_free_fill_size=4096:free_fill_byte=254"
export DISPLAY=":$display"
export QT_QPA_PLATFORM=xcb
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
"$@"
