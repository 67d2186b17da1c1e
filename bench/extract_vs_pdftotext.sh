#!/usr/bin/env bash
# Times corvane-extract (full extraction: PDF text and word boxes, layout,
# matching, report dates) beside `pdftotext -layout` on the same three-page
# report PDFs, in the same run, and prints the ratio. Release build in
# build/bench (override with BUILD_DIR); RUNS runs per file (default 20),
# COUNT reports (default 3).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build/bench}"
runs="${RUNS:-20}"
count="${COUNT:-3}"

command -v pdftotext >/dev/null || { echo "pdftotext is not installed (poppler-utils)" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCORVANE_BUILD_BENCH=ON -DCORVANE_BUILD_TESTS=OFF >"$work/configure.log" 2>&1 \
        || { cat "$work/configure.log" >&2; exit 1; }
fi
cmake --build "$build" -j "$(nproc)" --target corvane-extract write_report_pdfs corvane_catalog \
    >"$work/build.log" 2>&1 || { cat "$work/build.log" >&2; exit 1; }
export QT_QPA_PLATFORM=offscreen
mkdir "$work/pdf"
"$build/bench/write_report_pdfs" "$work/pdf" "$count"
tool="$build/tools/corvane-extract/corvane-extract"
catalog="$build/assets/catalog.db"

# Mean wall time of one run of a command, in microseconds.
mean_us() {
    local start end
    "$@" >/dev/null 2>&1 # warm the page cache and the dynamic loader
    start=$(date +%s%N)
    for ((i = 0; i < runs; i++)); do
        "$@" >/dev/null 2>&1
    done
    end=$(date +%s%N)
    echo $(((end - start) / runs / 1000))
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

printf "%-16s %14s %14s %7s\n" "file" "corvane (ms)" "pdftotext (ms)" "ratio"
total_tool=0
total_pdftotext=0
for pdf in "$work"/pdf/*.pdf; do
    tool_us=$(mean_us "$tool" --catalog "$catalog" "$pdf")
    pdftotext_us=$(mean_us pdftotext -layout "$pdf" -)
    total_tool=$((total_tool + tool_us))
    total_pdftotext=$((total_pdftotext + pdftotext_us))
    printf "%-16s %14.1f %14.1f %7s\n" "$(basename "$pdf")" \
        "$(ratio "$tool_us" 1000)" "$(ratio "$pdftotext_us" 1000)" "$(ratio "$tool_us" "$pdftotext_us")"
done
# All files in one process: the start-up (catalogue tables, Qt, poppler) paid once.
batch_us=$(mean_us "$tool" --catalog "$catalog" "$work"/pdf/*.pdf)
files=$(ls "$work"/pdf/*.pdf | wc -l)
printf "%-16s %14s %14s %7s\n" "one per run" "$(ratio "$total_tool" $((1000 * files)))" \
    "$(ratio "$total_pdftotext" $((1000 * files)))" "$(ratio "$total_tool" "$total_pdftotext")"
printf "%-16s %14s %14s %7s\n" "all in one run" "$(ratio "$batch_us" $((1000 * files)))" \
    "$(ratio "$total_pdftotext" $((1000 * files)))" "$(ratio "$batch_us" "$total_pdftotext")"
echo "lines found:"
"$tool" --catalog "$catalog" "$work"/pdf/*.pdf 2>/dev/null | awk '{
    file = $0; sub(/^\{"file":"/, "", file); sub(/".*/, "", file); sub(/.*\//, "", file)
    printf "  %s: %d\n", file, gsub(/"code":/, "") }'
