#!/usr/bin/env bash
# Peak memory and time of the builder packing a large folder (made by
# make_folder.py: three fifths text, two fifths random bytes) into a
# self-extractor, and of the same build from the ZIP archive it made. The
# folder and the outputs live in a scratch folder removed afterwards.
#
#   bench/builder/large_folder.sh [SIZE_MB]       (default 1024)
#
# The builder is build/bin/quonda-build (make build); QUONDA_BUILD names
# another, and OTHER_BUILD a second one to run on the same inputs (an older
# builder, with its stub beside it or in --stub).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
builder=${QUONDA_BUILD:-$root/build/bin/quonda-build}
size=${1:-1024}
work=$(mktemp -d /tmp/quonda-large-XXXXXX)
trap 'rm -rf "$work"' EXIT
python3 "$root/bench/builder/make_folder.py" "$work/folder" "$size"
echo "folder: $(du -sh "$work/folder" | cut -f1) in $(find "$work/folder" -type f | wc -l) files; $(nproc) cores"
measure() {  # label, output, command...
    local label=$1 out=$2; shift 2
    /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$@" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
    read -r wall user sys peak <"$work/time"
    printf '%-28s %7.2f s wall %7.2f s CPU %9d KB peak  %s bytes\n' "$label" "$wall" \
        "$(echo "$user + $sys" | bc)" "$peak" "$(stat -c %s "$out")"
}
for tool in "$builder" ${OTHER_BUILD:+"$OTHER_BUILD"}; do
    name=${tool#"$root"/}
    measure "$name folder" "$work/setup.exe" "$tool" "$work/folder" -o "$work/setup.exe"
    (cd "$work/folder" && zip -r -0 -q "$work/input.zip" .)  # a ZIP input of the same size
    measure "$name zip" "$work/setup2.exe" "$tool" "$work/input.zip" -o "$work/setup2.exe"
    rm -f "$work/setup.exe" "$work/setup2.exe" "$work/input.zip"
done
