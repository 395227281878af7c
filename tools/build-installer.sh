#!/usr/bin/env bash
# From a packager's configure settings to the installer:
#   tools/build-installer.sh [-DSETTING=value ...]
# configures both Windows presets with the same settings, builds the module and
# the native host in each, and builds the NSIS installer from the two DLLs, the
# two hosts and the settings CMake wrote, with a list of the tools' versions
# beside it (<installer>.buildinfo) and the build's guide for administrators
# (administrators.md). The last line printed is the installer's path.
#
# A release names its store IDs (ZURADIDI_CHROMIUM_EXTENSION_IDS,
# ZURADIDI_FIREFOX_EXTENSION_ID); only -DZURADIDI_ALLOW_TEST_EXTENSION=ON given
# here builds with the test extension instead.
# ZURADIDI_BUILD_ROOT (default build/) holds the two build folders and
# installer/; the settings stay in their caches for the next run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

case ${1:-} in
  -h | --help)
    sed -n '2,16s/^# \{0,1\}//p' "$0"
    exit 0
    ;;
esac
for arg in "$@"; do
  case $arg in
    -D*) ;;
    *) echo "build-installer.sh: only -DSETTING=value arguments are taken, not '$arg'" >&2; exit 2 ;;
  esac
done

out=$(mkdir -p "${ZURADIDI_BUILD_ROOT:-$root/build}" && cd "${ZURADIDI_BUILD_ROOT:-$root/build}" && pwd)
# Tests off: only what ships is built, and a packager needs no GoogleTest.
# The presets are the tests' and admit the test extension: a release does not,
# unless this command line says so itself.
for preset in windows-x64 windows-x86; do
  if ! cmake --preset "$preset" -B "$out/$preset" -DZURADIDI_TESTS=OFF -DZURADIDI_ALLOW_TEST_EXTENSION=OFF \
    "$@" >/dev/null; then
    echo "build-installer.sh: the configure of $preset refused these settings (above)" >&2
    exit 1
  fi
  cmake --build "$out/$preset" --target zuradidi tovask_launcher_host >&2
done

settings=$out/windows-x64/installer/zuradidi-settings.nsh
# Both builds had the same line; a difference means a stale cache in one of them.
if ! cmp -s "$settings" "$out/windows-x86/installer/zuradidi-settings.nsh"; then
  echo "build-installer.sh: the two builds were configured differently:" >&2
  diff "$settings" "$out/windows-x86/installer/zuradidi-settings.nsh" >&2 || true
  exit 1
fi
version=$(sed -n 's/^!define \/ifndef VERSION "\(.*\)"$/\1/p' "$settings")
mkdir -p "$out/installer"
setup=$out/installer/zuradidi-setup-$version.exe
rm -f "$setup"
makensis -NOCD -V2 -WX -DSETTINGS="$settings" \
  -DDLL_X64="$out/windows-x64/plugins/zuradidi.dll" -DDLL_X86="$out/windows-x86/plugins/zuradidi.dll" \
  -DHOST_X64="$out/windows-x64/host" -DHOST_X86="$out/windows-x86/host" \
  -DOUTFILE="$setup" "$root/tools/installer/zuradidi.nsi" >&2

# Byte-identical rebuilds need the same tools: this says which ones these were.
# No folders and no times in it, so two builds on one machine write the same.
packages=()
for arch in x86-64 i686; do
  packages+=(g++-mingw-w64-$arch-posix g++-mingw-w64-$arch-win32 gcc-mingw-w64-$arch-posix-runtime
    gcc-mingw-w64-$arch-win32-runtime mingw-w64-$arch-dev binutils-mingw-w64-$arch)
done
packages+=(gcc-mingw-w64-base mingw-w64-common nsis nsis-common cmake ninja-build)
{
  echo "# Debian packages that built $(basename "$setup") (dpkg-query)"
  for package in "${packages[@]}"; do
    version=$(dpkg-query -W -f='${Version}' "$package" 2>/dev/null) || version=
    echo "$package ${version:-(not installed)}"
  done
  echo "# as the tools report themselves"
  for tool in x86_64-w64-mingw32-g++-posix i686-w64-mingw32-g++-posix x86_64-w64-mingw32-ld i686-w64-mingw32-ld cmake; do
    echo "$tool: $("$tool" --version 2>/dev/null | head -1)"
  done
  echo "makensis: $(makensis -VERSION 2>/dev/null)"
  echo "# the extensions this build admits and offers"
  cat "$out/windows-x64/release-identity.txt"
} >"$setup.buildinfo"
cp "$out/windows-x64/docs/administrators.md" "$out/installer/administrators.md"
echo "$setup"
