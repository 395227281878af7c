#!/usr/bin/env bash
# Checks the Windows DLLs as a user's machine meets them: the right machine type,
# nothing imported beyond Windows' own DLLs (a missing mingw runtime DLL makes a
# browser silently skip the plug-in), the plug-in's four exports at their
# ordinals, and the launcher's COM exports. Prints each DLL's size.
# Usage: check-imports.sh [X64_BUILD_DIR X86_BUILD_DIR]   (default build/windows-x64 build/windows-x86)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
x64=${1:-$root/build/windows-x64}
x86=${2:-$root/build/windows-x86}

# Case-insensitive; anything else (libstdc++, libgcc, libwinpthread, ...) fails.
allowed='^(kernel32|msvcrt|ole32|oleaut32|advapi32|user32|version|api-ms-win-.*)\.dll$'
plugin_exports=(1:NP_GetEntryPoints 2:NP_Initialize 3:NP_Shutdown 4:NP_GetMIMEDescription)
launcher_exports=(DllGetClassObject DllCanUnloadNow DllRegisterServer DllUnregisterServer)

failures=0
fail() {
  echo "  FAIL: $*"
  failures=$((failures + 1))
}

# The COFF Machine field, read from the file itself rather than from objdump's guess.
machine() {
  local offset
  offset=$(od -A n -t u4 -j 60 -N 4 "$1" | tr -d ' ')
  od -A n -t x2 -j $((offset + 4)) -N 2 "$1" | tr -d ' '
}

# "ordinal:name" per export; objdump lists name-table entries unbiased (older
# binutils) or already biased ("-- Ordinal Base N" on the heading, newer ones).
exports() {
  awk '
    /^Ordinal Base/ { base = $3 }
    /^\[Ordinal\/Name Pointer\] Table/ { inside = 1; biased = /Ordinal Base/; next }
    inside && /^[ \t]*$/ { inside = 0 }
    inside && match($0, /\[ *[0-9]+\]/) {
      index_ = substr($0, RSTART + 1, RLENGTH - 2) + 0
      name = substr($0, RSTART + RLENGTH); gsub(/^[ \t]+|[ \t]+$/, "", name)
      print (biased ? index_ : index_ + base) ":" name
    }'
}

check() {
  local arch=$1 dll=$2 kind=$3 objdump want_machine want_format dump
  echo "$dll"
  if [ ! -f "$dll" ]; then
    fail "missing"
    return
  fi
  case $arch in
    x64) objdump=x86_64-w64-mingw32-objdump want_machine=8664 want_format=pei-x86-64 ;;
    x86) objdump=i686-w64-mingw32-objdump want_machine=014c want_format=pei-i386 ;;
  esac
  local got_machine
  got_machine=$(machine "$dll")
  [ "$got_machine" = "$want_machine" ] || fail "machine 0x$got_machine, expected 0x$want_machine ($arch)"
  if ! dump=$("$objdump" -p "$dll" 2>&1); then
    fail "$objdump cannot read it: $dump"
    return
  fi
  grep -q "file format $want_format\$" <<<"$dump" || fail "objdump does not see $want_format"

  local imports name
  imports=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$dump")
  [ -n "$imports" ] || fail "no import table found"
  for name in $imports; do
    grep -qiE "$allowed" <<<"$name" || fail "imports $name"
  done

  local have want
  have=$(exports <<<"$dump" | sort)
  if [ "$kind" = plugin ]; then
    want=$(printf '%s\n' "${plugin_exports[@]}" | sort)
  else
    want=$(printf '%s\n' "${launcher_exports[@]}" | sort)
    have=$(cut -d: -f2- <<<"$have" | sort)
  fi
  [ "$have" = "$want" ] || fail "exports differ: $(tr '\n' ' ' <<<"$have")expected $(tr '\n' ' ' <<<"$want")"

  echo "  $arch, imports $(tr '\n' ' ' <<<"$imports")"
  echo "  size $(stat -c %s "$dll") bytes"
}

check x64 "$x64/plugins/zuradidi.dll" plugin
check x86 "$x86/plugins/zuradidi.dll" plugin
check x64 "$x64/launcher/tovask_launcher.dll" launcher
check x86 "$x86/launcher/tovask_launcher.dll" launcher

if [ $failures -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all DLLs import only Windows system DLLs and export what they must"
