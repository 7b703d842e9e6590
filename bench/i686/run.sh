#!/bin/bash
# make bench-i686: the decoder built as the stub builds it (i686, -Oz, LTO)
# and built at -O2, each against Debian's prebuilt zlib for mingw-w64
# (libz-mingw-w64-dev, linked statically), timed under Wine on the corpus of
# `make bench`.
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

# The core's sources as the top-level CMakeLists.txt lists them (the engine
# and the dialog front end's parts that build natively too), and the stored
# MessageTable of the Windows build, compiled twice: with the stub's flags
# (-Oz, as it ships) and at -O2, as an optimising build of zlib is made, so
# that the second table compares the two decoders built alike.
mapfile -t core < <(sed -n -e '/^set(QUONDA_ENGINE_SOURCES/,/^)/p' -e '/^set(QUONDA_FRONT_SOURCES/,/^)/p' \
    "$root/CMakeLists.txt" | grep -o 'src/[a-z0-9_/]*\.cpp')
if [ ${#core[@]} -eq 0 ]; then
    echo "bench-i686: no core sources found in $root/CMakeLists.txt" >&2
    exit 1
fi
common_flags=(-flto -mpreferred-stack-boundary=2 -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables -fno-ident
              -fno-stack-protector -fno-threadsafe-statics -ffunction-sections)
includes=(-I"$root/src" -I"$root/tests" -I"$win32/generated")
build_variant() {  # NAME OPTIMISATION
    local name=$1 level=$2 objects=() source path object stub_only=()
    # The stub keeps routines called from one place out of line and has no
    # stack probes and no frame pointer (src/ui/CMakeLists.txt).
    [ "$name" = stub ] && stub_only=(-fno-inline-functions-called-once -mno-stack-arg-probe -fomit-frame-pointer)
    mkdir -p "$out/obj-$name"
    for source in "${core[@]}" generated/resources/message_data.cpp; do
        path=$root/$source
        [ -f "$path" ] || path=$win32/$source
        object=$out/obj-$name/$(echo "$source" | tr / _).o
        i686-w64-mingw32-g++ -std=c++17 "$level" "${stub_only[@]}" "${common_flags[@]}" "${includes[@]}" -c "$path" -o "$object"
        objects+=("$object")
    done
    for source in bench/i686/inflate_i686.cpp tests/support/inflate_driver.cpp; do
        object=$out/obj-$name/$(basename "$source" .cpp).o
        i686-w64-mingw32-g++ -std=c++17 -O2 "${includes[@]}" -c "$root/$source" -o "$object"
        objects+=("$object")
    done
    i686-w64-mingw32-g++ "$level" "${stub_only[@]}" -flto -static -s -o "$out/inflate_i686_$name.exe" "${objects[@]}" -lz \
        -luser32 -lgdi32 -ladvapi32
}
build_variant stub -Oz
build_variant o2 -O2

# Under Wine, in a prefix of its own; a throw-away first run starts the
# server's services, so that none of them holds the output of the real one.
export WINEPREFIX=$out/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
[ -d "$WINEPREFIX" ] || wineboot -i </dev/null >/dev/null 2>&1
wine "$out/inflate_i686_stub.exe" </dev/null >/dev/null 2>&1 || true
: >"$out/result.txt"
for name in stub o2; do
    case $name in
    stub) echo "Our decoder as the stub builds it (-Oz), zlib as Debian packages it" ;;
    o2) echo "Our decoder at -O2, zlib as Debian packages it" ;;
    esac >>"$out/result.txt"
    wine "$out/inflate_i686_$name.exe" 'Z:'"$out/corpus" "$rounds" </dev/null >>"$out/result.txt"
    echo >>"$out/result.txt"
done
wineserver -k || true
cat "$out/result.txt"
