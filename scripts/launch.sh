#!/usr/bin/env bash
# Starts a built Corvane. Without a display it runs under Xvfb; without a
# session bus it starts one with an unlocked keyring, because the database key
# lives in the Secret Service.
set -euo pipefail
exe="$1"; shift
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
    exec dbus-run-session -- "$0" "$exe" "$@"
fi
if ! busctl --user status org.freedesktop.secrets >/dev/null 2>&1 \
   && command -v gnome-keyring-daemon >/dev/null; then
    # A session without a desktop (Xvfb, CI) has no keyring daemon. The daemon
    # creates the login keyring only when given a non-empty password, and later
    # runs unlock it with the same one; CORVANE_KEYRING_PASSWORD chooses it.
    # With a login keyring of another password the vault stays locked and
    # Corvane shows why.
    eval "$(printf '%s' "${CORVANE_KEYRING_PASSWORD:-corvane-headless}" \
        | gnome-keyring-daemon --unlock --components=secrets 2>/dev/null)" || true
    export GNOME_KEYRING_CONTROL SSH_AUTH_SOCK 2>/dev/null || true
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1600x1000x24" "$exe" "$@"
fi
exec "$exe" "$@"
