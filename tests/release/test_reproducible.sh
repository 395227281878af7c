#!/usr/bin/env bash
# Two builds of the same sources in different folders (the tree itself and a
# copy of it elsewhere, each with its own build folders) must give
# byte-identical DLLs, native hosts and installers: no link time, no folder
# names inside.
#
# Usage: tests/release/test_reproducible.sh OUT_DIR
# Only the module and the installer are built, as tools/build-installer.sh does, twice, each time
# from scratch: OUT_DIR is emptied first.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
out=${1:?usage: test_reproducible.sh OUT_DIR}
rm -rf "$out" && mkdir -p "$out" && out=$(cd "$out" && pwd)

passed=0
failed=0
ok() { passed=$((passed + 1)); echo "ok - $1"; }
not_ok() { failed=$((failed + 1)); echo "not ok - $1"; [ $# -lt 2 ] || echo "#   $2"; }

# The copy holds what git would commit, plus files not yet added (or, in a
# source tarball, the tree without its build folder).
copy=$out/elsewhere/source
rm -rf "$copy" && mkdir -p "$copy"
(cd "$root" && tools/source-files.sh | tar -c --null -T - -f -) |
  tar -x -C "$copy" || { echo "could not copy the sources" >&2; exit 2; }

# A release's: store IDs, as a packager names them.
build() { # build SOURCE BUILD_ROOT: prints the installer's path
  ZURADIDI_BUILD_ROOT=$2 "$1/tools/build-installer.sh" -DZURADIDI_CHROMIUM_EXTENSION_IDS=abcdefghijklmnopabcdefghijklmnop \
    -DZURADIDI_FIREFOX_EXTENSION_ID=launcher-store@tovask.com 2>"$2.log" | tail -1
}
mkdir -p "$out/first" "$out/elsewhere/second-build"
if ! setup1=$(build "$root" "$out/first") || [ ! -s "$setup1" ]; then
  not_ok "first build" "$(tail -5 "$out/first.log")"
fi
if ! setup2=$(build "$copy" "$out/elsewhere/second-build") || [ ! -s "$setup2" ]; then
  not_ok "second build" "$(tail -5 "$out/elsewhere/second-build.log")"
fi

same() { # same DESCRIPTION FILE1 FILE2
  if cmp -s "$2" "$3"; then
    ok "$1 identical ($(stat -c %s "$2") bytes)"
  else
    not_ok "$1 identical" "$(cmp "$2" "$3" 2>&1 | head -1); $(cmp -l "$2" "$3" 2>/dev/null | wc -l) bytes differ"
  fi
}
same "x64 DLL" "$out/first/windows-x64/plugins/zuradidi.dll" \
  "$out/elsewhere/second-build/windows-x64/plugins/zuradidi.dll"
same "x86 DLL" "$out/first/windows-x86/plugins/zuradidi.dll" \
  "$out/elsewhere/second-build/windows-x86/plugins/zuradidi.dll"
for arch in x64 x86; do
  same "$arch native host" "$out/first/windows-$arch/host/tovask-launcher-host.exe" \
    "$out/elsewhere/second-build/windows-$arch/host/tovask-launcher-host.exe"
done
same "installer" "${setup1:-/nonexistent}" "${setup2:-/nonexistent}"
# Same tools, same list: it names no folder and no time.
same "build-info beside the installer" "${setup1:-/nonexistent}.buildinfo" "${setup2:-/nonexistent}.buildinfo"
# Identical files could still both name a folder; neither may name the build's.
for f in "$out"/first/windows-x{64,86}/plugins/zuradidi.dll "$out"/first/windows-x{64,86}/host/tovask-launcher-host.exe; do
  what="$(basename "$(dirname "$(dirname "$f")")") $(basename "$f")"
  if grep -qaF -e "$root" -e "$out" "$f"; then
    not_ok "$what names no build folder"
  else
    ok "$what names no build folder"
  fi
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
