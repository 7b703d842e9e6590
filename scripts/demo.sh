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

# QUONDA_DEMO_RUN=1: an installer as well. The sample's files and a script,
# welcome.cmd, that the self-extractor runs from the folder once it has
# unzipped everything (a ticked box lets you skip it). On the desktop you
# press Unzip; without one it runs quietly with a log.
if [ -n "${QUONDA_DEMO_RUN:-}" ]; then
    installer=$demo/installer-demo.exe
    into=$(realpath -m "$demo/installed")
    rm -rf "$into"
    python3 - "$demo/installer.zip" <<'PY'
import sys, zipfile
with zipfile.ZipFile("tests/fixtures/sample.zip") as sample, zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as out:
    for info in sample.infolist():
        out.writestr(info, sample.read(info))
    out.writestr("welcome.cmd", "@echo off\r\necho Installed into %CD% with the options: %* > installed.txt\r\nexit /b 0\r\n")
PY
    "$build/bin/quonda-build" --stub "$build/win32/src/ui/quonda-sfx.exe" "$demo/installer.zip" -o "$installer" \
        --folder "Z:${into//\//\\}" --run "welcome.cmd --demo" --run-optional
    export WINEPREFIX=${WINEPREFIX:-$PWD/$demo/wine-prefix} WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    status=0
    if [ -n "${DISPLAY:-}" ] && [ -z "${QUONDA_DEMO_HEADLESS:-}" ]; then
        wine "$installer" </dev/null || status=$?
    else
        log="Z:$(realpath -m "$demo/installer.log" | sed 's#/#\\#g')"
        xvfb-run -a wine "$installer" /quiet /log "$log" </dev/null >/dev/null 2>&1 || status=$?
        echo "The quiet run's log ($demo/installer.log):"
        sed 's/^/  /' "$demo/installer.log"
    fi
    echo "The installer ended with exit code $status; welcome.cmd wrote:"
    sed 's/^/  /' "$into/installed.txt" 2>/dev/null || echo "  (nothing: it did not run)"
fi
