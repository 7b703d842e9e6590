#!/usr/bin/env bash
# Builds a self-extractor from the sample ZIP and runs it under Wine, with the
# folder build/demo/unzipped proposed in its dialog: on the desktop when there
# is one (DISPLAY set), where you press Unzip yourself; otherwise on a virtual
# display, where the demo answers the start-up message, presses Unzip and
# Close itself and photographs every window on the way.
set -euo pipefail
build=${1:-build}
demo=$build/demo
mkdir -p "$demo"
sfx=$demo/sample-sfx.exe

# The folder as Wine's Z: drive sees it.
out=$(realpath -m "$demo/unzipped")
rm -rf "$out"
target="Z:${out//\//\\}"

"$build/bin/quonda-build" \
    --stub "$build/win32/src/ui/quonda-sfx.exe" --zip tests/fixtures/sample.zip --out "$sfx" \
    --startup-message "This is the Quonda Self-Extractor demo, built from tests/fixtures/sample.zip." \
    --info "Quonda Self-Extractor demo" --folder "$target"
echo "Built $sfx ($(stat -c %s "$sfx") bytes; the stub alone is $(stat -c %s "$build/win32/src/ui/quonda-sfx.exe") bytes)."

if [ -n "${DISPLAY:-}" ] && [ -z "${QUONDA_DEMO_HEADLESS:-}" ]; then
    export WINEPREFIX=$PWD/$demo/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    status=0
    wine "$sfx" </dev/null || status=$?
    echo "The self-extractor ended with exit code $status."
else
    "$build/native/tests/wine/wine_demo" "$sfx"
fi
echo "Unzipped into $out:"
find "$out" -type f -printf '  %P  %s bytes  %TY-%Tm-%Td %TH:%TM\n' 2>/dev/null | sort
