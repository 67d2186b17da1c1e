#!/usr/bin/env bash
# Renders into PNG files under Xvfb, light and dark:
# - the app frame: shell, sidebar expanded and collapsed, the app dialog, the
#   option sheet, the date picker
# - onboarding, the family page and the member dialogs
# - the reference-range editor, the report review screen, the text import,
#   manual entry (panel, pickers, edit)
# - the records page (by month, by day, documents, visits, the full report)
# - the medicines page with its editor, and its single column
# - the care pages (visits, reminders, doctors and their dialogs, the visit
#   editor with medicine-name suggestions)
# - the home page with its two customising sheets, and an organ page
# - the medicines page's right column and a visit's detail pane scrolled to
#   their last line, at both windows
# - the today page, the habits page with a selected habit, the habit editor
#   and the habit day-log dialog
# - the health profile page with its timeline and a section list, presenter
#   set-up and a presentation
# - the tests and all-tests pages (list, flagged, no match, the chart with its
#   cursor, a date range)
# - every page of the shell with the family page, settings, report review, text
#   import and manual entry at the smallest window (1100x700) and at 1440x900
# - the devices and sync page (hosting with a pending approval, joined to a
#   host)
# - every page and dialog that the fit tests check for cut text, at both
#   windows, light and dark (named fit-*), over free text that holds long
#   links and IDs: among them the visits page with a long link in the
#   selected visit's note (fit-visits-*) and the reminders page with its
#   today's doses pane (fit-reminders-today-s-doses-*)
# Usage: scripts/screenshots.sh [output folder]   (default: build/screenshots)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${1:-$root/build/screenshots}"
build="$root/build/test"
if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja \
        -DCMAKE_BUILD_TYPE=Debug -DCORVANE_SANITIZE=ON -DCORVANE_BUILD_TESTS=ON
fi
suites="corvane_screen_tests"
# shellcheck disable=SC2086
cmake --build "$build" -j "$(nproc)" --target $suites
mkdir -p "$out"
export LSAN_OPTIONS="suppressions=$root/app/tests/lsan.supp:print_suppressions=0"
# One process per test, each with a deadline that a loaded machine keeps:
# a test that still runs past it loses only its own pictures, and the run
# goes on with the next one.
export CORVANE_TEST_DEADLINE_SECONDS="${CORVANE_TEST_DEADLINE_SECONDS:-600}"
failed=0
for suite in $suites; do
    tests=$("$build/app/tests/$suite" --gtest_list_tests --gtest_filter='*Screenshots.*:*FitTest.*' |
        awk '/^[^ ]/ { suite = $1 } /^  / { print suite $1 }')
    for test in $tests; do
        if ! CORVANE_SCREENSHOT_DIR="$out" QT_QPA_PLATFORM=xcb \
            xvfb-run -a -s "-screen 0 1600x1000x24" \
            "$build/app/tests/$suite" --gtest_filter="$test"; then
            echo "screenshots: $test failed" >&2
            failed=1
        fi
    done
done
ls "$out"/*.png
exit "$failed"
