#!/usr/bin/env bash
# Makes a fresh wow64 Wine prefix (x64 and x86 programs) at $1 without a display,
# skipping the Mono and Gecko add-ons that nothing here needs.
set -euo pipefail
prefix=${1:?usage: wine-prefix.sh PREFIX}
rm -rf "$prefix"
mkdir -p "$(dirname "$prefix")"
WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY= wineboot -i >/dev/null 2>&1
WINEPREFIX=$prefix wineserver -w
