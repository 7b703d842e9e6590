#!/bin/bash
# make bench-i686: the decoder built as the stub builds it (i686, -Oz, LTO)
# against Debian's prebuilt zlib for mingw-w64 (libz-mingw-w64-dev, linked
# statically), timed under Wine on the corpus of `make bench`.
#
#   bench/i686/run.sh BUILD_DIR [ROUNDS] [CORPUS_MIB]
set -euo pipefail
build=${1:?build folder}
rounds=${2:-5}
mib=${3:-4}
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$build/bench-i686
mkdir -p "$out"
out=$(cd "$out" && pwd)
win32=$(cd "$build/win32" && pwd)

# The corpus, from the native benchmark (built as `make bench` builds it).
cmake -S "$root" -B "$build/bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUONDA_SANITIZE=OFF >/dev/null
cmake --build "$build/bench" --target quonda_bench >/dev/null
"$build/bench/bench/quonda_bench" --corpus_mib="$mib" --write_corpus="$out/corpus"

# The core's sources as the top-level CMakeLists.txt lists them, compiled
# with the stub's flags; the stored MessageTable of the Windows build.
mapfile -t core < <(sed -n '/^set(QUONDA_CORE_SOURCES/,/^)/p' "$root/CMakeLists.txt" | grep -o 'src/[a-z0-9_/]*\.cpp')
stub_flags=(-Oz -flto -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables -fno-ident
            -fno-stack-protector -fno-threadsafe-statics -ffunction-sections)
includes=(-I"$root/src" -I"$root/tests" -I"$win32/generated")
objects=()
mkdir -p "$out/obj"
for source in "${core[@]}" generated/resources/message_data.cpp; do
    path=$root/$source
    [ -f "$path" ] || path=$win32/$source
    object=$out/obj/$(echo "$source" | tr / _).o
    i686-w64-mingw32-g++ -std=c++17 "${stub_flags[@]}" "${includes[@]}" -c "$path" -o "$object"
    objects+=("$object")
done
for source in bench/i686/inflate_i686.cpp tests/support/inflate_driver.cpp; do
    object=$out/obj/$(basename "$source" .cpp).o
    i686-w64-mingw32-g++ -std=c++17 -O2 "${includes[@]}" -c "$root/$source" -o "$object"
    objects+=("$object")
done
i686-w64-mingw32-g++ -Oz -flto -static -s -o "$out/inflate_i686.exe" "${objects[@]}" -lz \
    -luser32 -lgdi32 -ladvapi32

# Under Wine, in a prefix of its own; a throw-away first run starts the
# server's services, so that none of them holds the output of the real one.
export WINEPREFIX=$out/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
[ -d "$WINEPREFIX" ] || wineboot -i </dev/null >/dev/null 2>&1
wine "$out/inflate_i686.exe" </dev/null >/dev/null 2>&1 || true
wine "$out/inflate_i686.exe" 'Z:'"$out/corpus" "$rounds" </dev/null >"$out/result.txt"
wineserver -k || true
cat "$out/result.txt"
