#!/usr/bin/env bash
# Registers a built Corvane as the handler of "corvane:" links for this user,
# when the user has a folder for application entries. Running it again
# changes nothing; missing xdg tools are skipped.
# Usage: scripts/install-desktop-entry.sh <path of the corvane executable>
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
exe="$1"
apps="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
[ -d "$apps" ] || exit 0

# Exec quoting of the desktop entry format: backslash-escape " ` $ and \
# inside double quotes, then escape every backslash once more as a string.
quoted="$exe"
quoted="${quoted//\\/\\\\}"
quoted="${quoted//\"/\\\"}"
quoted="${quoted//\`/\\\`}"
quoted="${quoted//\$/\\\$}"
quoted="${quoted//\\/\\\\}"
quoted="${quoted//%/%%}"
template="$(<"$root/assets/desktop/corvane.desktop")"
entry="${template%%@EXEC@*}\"$quoted\"${template#*@EXEC@}"

target="$apps/corvane.desktop"
if [ ! -f "$target" ] || [ "$(<"$target")" != "$entry" ]; then
    printf '%s\n' "$entry" > "$target.tmp" && mv "$target.tmp" "$target"
    if command -v update-desktop-database >/dev/null; then
        update-desktop-database -q "$apps" || true
    fi
fi
if command -v xdg-mime >/dev/null \
   && [ "$(xdg-mime query default x-scheme-handler/corvane 2>/dev/null)" != "corvane.desktop" ]; then
    xdg-mime default corvane.desktop x-scheme-handler/corvane >/dev/null 2>&1 || true
fi
exit 0
