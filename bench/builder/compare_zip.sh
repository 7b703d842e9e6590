#!/usr/bin/env bash
# Times the builder against Info-ZIP's `zip -r -9` packing the same folder,
# in alternating rounds, and prints the wall time, the CPU time and the peak
# memory of each run and the best wall time of each tool.
#
#   bench/builder/compare_zip.sh [FOLDER] [ROUNDS]
#
# FOLDER defaults to a copy of /usr/share/doc (links resolved, about 5,000
# files, 130 MB) made in a scratch folder and removed afterwards. The builder
# is build/bin/quonda-build (make build); QUONDA_BUILD names another.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
builder=${QUONDA_BUILD:-$root/build/bin/quonda-build}
rounds=${2:-3}
work=$(mktemp -d /tmp/quonda-compare-XXXXXX)
trap 'rm -rf "$work"' EXIT
if [ -n "${1:-}" ]; then
    folder=$(realpath "$1")
else
    folder=$work/doc
    # Links to folders are resolved too; links that lead nowhere are left out.
    cp -rL /usr/share/doc "$folder" 2>/dev/null || true
    find "$folder" -xtype l -delete
fi
[ -x "$builder" ] || { echo "no builder at $builder (make build)" >&2; exit 1; }
echo "folder: $folder ($(du -sh "$folder" | cut -f1), $(find "$folder" -type f | wc -l) files); $(nproc) cores"

run() {  # label, output, command...: prints one line, appends the wall time to $work/label
    local label=$1 out=$2; shift 2
    /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$@" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
    read -r wall user sys peak <"$work/time"
    printf '%-12s %7.2f s wall %7.2f s CPU  %8d KB peak  %s\n' "$label" "$wall" "$(echo "$user + $sys" | bc)" "$peak" \
        "$(stat -c %s "$out") bytes"
    echo "$wall" >>"$work/$label"
}
for round in $(seq "$rounds"); do
    rm -f "$work/out.zip" "$work/out.exe"
    (cd "$folder" && run "zip -r -9" "$work/out.zip" zip -r -9 -q "$work/out.zip" .)
    run quonda-build "$work/out.exe" "$builder" "$folder" -o "$work/out.exe"
done
for label in "zip -r -9" quonda-build; do
    printf 'best %-12s %7.2f s\n' "$label" "$(sort -n "$work/$label" | head -1)"
done
