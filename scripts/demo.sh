#!/usr/bin/env bash
# Builds a self-extractor from the sample ZIP and runs it under Wine in
# unattended mode, unzipping into build/demo/unzipped: on the desktop when
# there is one (DISPLAY set), otherwise on a virtual display, where every box
# it shows is photographed and answered with OK.
set -euo pipefail
build=${1:-build}
demo=$build/demo
mkdir -p "$demo"
sfx=$demo/sample-sfx.exe

"$build/native/tools/builder/quonda-build" \
    --stub "$build/win32/src/ui/quonda-sfx.exe" --zip tests/fixtures/sample.zip --out "$sfx" \
    --startup-message "This is the Quonda Self-Extractor demo, built from tests/fixtures/sample.zip." \
    --info "Quonda Self-Extractor demo"
echo "Built $sfx ($(stat -c %s "$sfx") bytes; the stub alone is $(stat -c %s "$build/win32/src/ui/quonda-sfx.exe") bytes)."

# The folder as Wine's Z: drive sees it.
out=$(realpath -m "$demo/unzipped")
rm -rf "$out"
target="Z:${out//\//\\}"

if [ -n "${DISPLAY:-}" ] && [ -z "${QUONDA_DEMO_HEADLESS:-}" ]; then
    export WINEPREFIX=$PWD/$demo/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    status=0
    wine "$sfx" /auto "$target" </dev/null || status=$?
    echo "The self-extractor ended with exit code $status."
else
    "$build/native/tests/wine/wine_demo" "$sfx" /auto "$target"
fi
echo "Unzipped into $out:"
find "$out" -type f -printf '  %P  %s bytes  %TY-%Tm-%Td %TH:%TM\n' 2>/dev/null | sort
