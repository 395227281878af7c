#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the demo need; a no-op when all are present.
set -euo pipefail
packages=(
  cmake ninja-build g++ clang clang-format libclang-rt-14-dev googletest libbenchmark-dev valgrind
  g++-mingw-w64-x86-64 g++-mingw-w64-i686 binutils-mingw-w64-x86-64 binutils-mingw-w64-i686
  wine wine64 wine32:i386 nsis
  qtbase5-dev libqt5webkit5-dev xvfb xauth python3-pefile python3-pil openssl osslsigncode node-typescript
  nlohmann-json3-dev chromium firefox-esr python3-websocket zip nodejs librsvg2-bin
)
# npm builds the page helper (a pinned esbuild from the npm registry); a nodejs
# that brings no npm of its own (Debian's) gets Debian's npm.
command -v npm >/dev/null 2>&1 || packages+=(npm)
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
  need_update=1
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
elif [ -n "${need_update:-}" ]; then
  apt-get update -q
fi
