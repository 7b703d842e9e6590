#!/usr/bin/env bash
# Installs what the builds and tests need, once. Safe to run again: it only
# installs what is missing, and says nothing when everything is there.
set -euo pipefail

need=()
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

SUDO=; [ "$(id -u)" = 0 ] || SUDO=sudo

# Wine's 32-bit half comes from the i386 architecture.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
fi

for p in cmake ninja-build g++ make zip xvfb g++-mingw-w64-i686 wine wine32:i386 \
         zlib1g-dev libgtest-dev googletest libbenchmark-dev python3 imagemagick \
         clang libclang-rt-dev libz-mingw-w64-dev; do
  have_pkg "$p" || need+=("$p")
done

if [ ${#need[@]} -gt 0 ]; then
  echo "setup: installing ${need[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq >/dev/null
  $SUDO apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi
