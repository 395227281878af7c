#!/usr/bin/env bash
# Checks the Windows DLLs as a user's machine meets them: the right machine type,
# nothing imported beyond Windows' own DLLs (a missing mingw runtime DLL makes a
# browser silently skip the plug-in), the plug-in's four exports at their
# ordinals, and the launcher's COM exports. Prints each DLL's size.
# Usage: check-dll-imports.sh [X64_BUILD_DIR X86_BUILD_DIR]   (default build/windows-x64 build/windows-x86)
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

# pefile reads the file itself, as the Windows loader does.
pe_info="$root/tools/pe_info.py"

check() {
  local arch=$1 dll=$2 kind=$3 want_machine info
  echo "$dll"
  if [ ! -f "$dll" ]; then
    fail "missing"
    return
  fi
  case $arch in
    x64) want_machine=8664 ;;
    x86) want_machine=014c ;;
  esac
  if ! info=$("$pe_info" "$dll" 2>&1); then
    fail "not a readable PE file: $info"
    return
  fi
  local got_machine
  got_machine=$(sed -n 's/^machine //p' <<<"$info")
  [ "$got_machine" = "$want_machine" ] || fail "machine 0x$got_machine, expected 0x$want_machine ($arch)"

  local imports name
  imports=$(sed -n 's/^import //p' <<<"$info")
  [ -n "$imports" ] || fail "no import table found"
  for name in $imports; do
    grep -qiE "$allowed" <<<"$name" || fail "imports $name"
  done

  local have want
  have=$(sed -n 's/^export \([0-9]*\) /\1:/p' <<<"$info" | sort)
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
