#!/usr/bin/env bash
# Builds the NSIS installer from two DLLs, installs it silently into a fresh
# 64-bit (wow64) Wine prefix, checks files and registry in both views, then
# uninstalls and checks that exactly our files, folders and keys are gone;
# then the same for an install for the current user only, beside and apart
# from a machine-wide one: neither mode touches the other's files or keys;
# then a build for another domain beside the default one, each with its own
# native host name. The native host goes in too, and each browser's native
# messaging key names the manifest of the native (x64) host. An uninstaller
# left behind by a reinstall elsewhere, or by an older per-user install,
# leaves the newer installs working. The host each browser's key leads to,
# machine-wide and per user, answers the six calls over pipes with the launcher
# registered in either registry view alone. A release build (store IDs, no test
# extension) admits exactly its IDs and offers its listings through Chrome's
# and Edge's external-extension keys; a test build writes none of those.
#
# Usage: tests/installer/test_installer.sh X64_DLL X86_DLL OUT_DIR [SETTINGS [OTHER_SETTINGS [RELEASE_SETTINGS]]]
# SETTINGS is the zuradidi-settings.nsh a default configure writes;
# OTHER_SETTINGS the one of a configure that differs from it only by
# -DZURADIDI_PRODUCT_WEB_DOMAIN=example.org (without it, the two-domain part
# is skipped); RELEASE_SETTINGS the one of a configure with
# -DZURADIDI_ALLOW_TEST_EXTENSION=OFF and store IDs (without it, the release
# part is skipped). Those two configures need not be built: their host
# manifests go beside the programs of the default build. The hosts come from
# the host/ folder beside each DLL's plugins/ folder (a build folder), or from
# ZURADIDI_HOST_X64 and ZURADIDI_HOST_X86; the reference launchers the installed
# hosts are driven against from launcher/ beside plugins/, or from
# ZURADIDI_LAUNCHER_X64 and ZURADIDI_LAUNCHER_X86.
# The installer is left in OUT_DIR; the Wine prefix lives in a temp folder
# that is removed at the end.
set -u

if [ $# -lt 3 ] || [ $# -gt 6 ]; then
  echo "usage: $0 X64_DLL X86_DLL OUT_DIR [SETTINGS [OTHER_SETTINGS [RELEASE_SETTINGS]]]" >&2
  exit 2
fi

here=$(cd "$(dirname "$0")" && pwd)
# ZURADIDI_NSI lets a changed copy of the script be tried against these checks.
script=${ZURADIDI_NSI:-$here/../../tools/installer/zuradidi.nsi}
dll64=$(realpath -e "$1") || { echo "no such file: $1" >&2; exit 2; }
dll32=$(realpath -e "$2") || { echo "no such file: $2" >&2; exit 2; }
mkdir -p "$3" && outdir=$(realpath -e "$3") || exit 2
host64=$(realpath -e "${ZURADIDI_HOST_X64:-$(dirname "$dll64")/../host}") || { echo "no x64 host folder" >&2; exit 2; }
host32=$(realpath -e "${ZURADIDI_HOST_X86:-$(dirname "$dll32")/../host}") || { echo "no x86 host folder" >&2; exit 2; }
launcher64=$(realpath -e "${ZURADIDI_LAUNCHER_X64:-$(dirname "$dll64")/../launcher/tovask_launcher.dll}") ||
  { echo "no x64 reference launcher" >&2; exit 2; }
launcher32=$(realpath -e "${ZURADIDI_LAUNCHER_X86:-$(dirname "$dll32")/../launcher/tovask_launcher.dll}") ||
  { echo "no x86 reference launcher" >&2; exit 2; }
settings_args=()
if [ $# -ge 4 ]; then
  settings_args=(-DSETTINGS="$(realpath -e "$4")") || { echo "no such file: $4" >&2; exit 2; }
fi
other_settings=
if [ $# -ge 5 ]; then
  other_settings=$(realpath -e "$5") || { echo "no such file: $5" >&2; exit 2; }
fi
release_settings=
if [ $# -ge 6 ]; then
  release_settings=$(realpath -e "$6") || { echo "no such file: $6" >&2; exit 2; }
fi
for tool in makensis wine wineboot wineserver; do
  command -v "$tool" >/dev/null || { echo "missing tool: $tool" >&2; exit 2; }
done

# Values the installer is built with; the registry must show these.
version=1.0.0.1
vendor=Tovask
contact=support@tovask.com
home_page=https://www.tovask.com/
product="Tovask Launcher Plugin"
plugin_id="@tovask.com/TovaskLauncherPlugin"
mime=application/x-vnd-tovask-launcher
host_name=com.tovask.launcher
launcher_clsid='{6F3B2A41-9C7E-4D15-A2B8-3E5F7C91D0A4}'
host_exe=tovask-launcher-host.exe
# The test key's extension, which a test build admits.
test_id=kimogebjofggccjploiklpolgokpmfdo
host_files="$host_exe $host_name.chromium.json $host_name.firefox.json"

setup="$outdir/zuradidi-setup-$version.exe"
plugins='HKLM\Software\MozillaPlugins'
key="$plugins\\$plugin_id"
mime_key="$key\\MimeTypes\\$mime"
uninst_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\TovaskLauncherPlugin'
win_root64='C:\Program Files\Tovask\Launcher Plugin'
win_root32='C:\Program Files (x86)\Tovask\Launcher Plugin'
win_dll64="$win_root64\\x64\\zuradidi.dll"
win_dll32="$win_root32\\x86\\zuradidi.dll"
win_uninst="$win_root64\\uninstall.exe"
sibling_key="$plugins\\@example.org/OtherPlugin"

passed=0
failed=0
ok() { passed=$((passed + 1)); echo "ok - $1"; }
not_ok() { failed=$((failed + 1)); echo "not ok - $1"; [ $# -lt 2 ] || echo "#   $2"; }
# check DESCRIPTION COMMAND...: passes when the command succeeds.
check() { local d=$1; shift; if "$@"; then ok "$d"; else not_ok "$d"; fi; }
# check_eq DESCRIPTION EXPECTED ACTUAL
check_eq() {
  if [ "$2" = "$3" ]; then ok "$1"; else not_ok "$1" "expected [$2], got [$3]"; fi
}

tmp=$(mktemp -d /tmp/zuradidi-installer-test.XXXXXX)
export WINEPREFIX="$tmp/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# No display: nothing may pop up, and a stray dialog must not wait for a click
# forever, hence the timeouts on every Wine call below.
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
  wineserver -k >/dev/null 2>&1
  rm -rf "$tmp"
}
trap cleanup EXIT

# wine returns when the started process exits, but a process it spawned (the
# uninstaller's copy of itself in %TEMP%) may still be working: wait until the
# prefix is idle, which is when the wineserver exits.
settle() { timeout 300 wineserver -w; }
run_win() { timeout 300 wine "$@" </dev/null >/dev/null 2>&1; }

# reg_value VIEW KEY NAME: prints the data of a value (empty when missing).
reg_value() {
  timeout 120 wine reg query "$2" /v "$3" "/reg:$1" 2>/dev/null | tr -d '\r' |
    sed -n "s/^    $3    REG_[A-Z_]*    //p"
}
# reg_default VIEW KEY: prints the key's default value (empty when missing).
reg_default() {
  timeout 120 wine reg query "$2" /ve "/reg:$1" 2>/dev/null | tr -d '\r' |
    sed -n 's/^    (Default)    REG_[A-Z_]*    //p'
}
# reg_has_key VIEW KEY
reg_has_key() { timeout 120 wine reg query "$2" "/reg:$1" >/dev/null 2>&1; }
reg_lacks_key() { ! reg_has_key "$@"; }

# pe_fact FILE KEY: a line of pe_info.py's report without its key (machine 8664 -> 8664).
pe_fact() { "$here/../../tools/pe_info.py" "$1" | sed -n "s/^$2 //p"; }

start=$(date +%s)

check_eq "x64 input is an x64 PE file" 8664 "$(pe_fact "$dll64" machine)"
check_eq "x86 input is an x86 PE file" 014c "$(pe_fact "$dll32" machine)"

# --- build -------------------------------------------------------------------
build() { # build OUTFILE [extra makensis args...]
  local out=$1; shift
  makensis -NOCD -V2 -WX "${settings_args[@]}" -DDLL_X64="$dll64" -DDLL_X86="$dll32" \
    -DHOST_X64="$host64" -DHOST_X86="$host32" -DOUTFILE="$out" "$@" "$script" >"$tmp/makensis.log" 2>&1
}
rm -f "$setup"
if build "$setup" && [ -s "$setup" ]; then
  ok "makensis builds $setup"
else
  not_ok "makensis builds $setup" "$(tail -5 "$tmp/makensis.log")"
  echo "$passed passed, $failed failed"
  exit 1
fi
check "makensis refuses to build without the x86 DLL" \
  bash -c '! makensis -NOCD -V1 -DDLL_X64="$1" -DOUTFILE="$2" -DHOST_X64="$4" -DHOST_X86="$5" "$3" >/dev/null 2>&1' _ \
  "$dll64" "$tmp/never.exe" "$script" "$host64" "$host32"
upgrade="$tmp/zuradidi-setup-upgrade.exe"
check_eq "the installer carries the DLLs' version" "$version" "$(pe_fact "$setup" "version FIXED")"
check_eq "the installer names the vendor" "$vendor" "$(pe_fact "$setup" "version CompanyName")"
check "makensis builds a second version" build "$upgrade" -DPLUGIN_VERSION=1.0.0.2
check "makensis refuses settings whose version the DLLs do not carry" \
  bash -c '! makensis -NOCD -V1 -DVERSION=9.9.9.9 -DDLL_X64="$1" -DDLL_X86="$2" -DOUTFILE="$3" \
    -DHOST_X64="$5" -DHOST_X86="$6" "$4" >/dev/null 2>&1' _ "$dll64" "$dll32" "$tmp/never.exe" "$script" "$host64" "$host32"
check "makensis refuses to build without the x86 host" \
  bash -c '! makensis -NOCD -V1 -DDLL_X64="$1" -DDLL_X86="$2" -DOUTFILE="$3" -DHOST_X64="$5" "$4" >/dev/null 2>&1' _ \
  "$dll64" "$dll32" "$tmp/never.exe" "$script" "$host64"

# check_host_keys VIEW ROOT MANIFEST_FOLDER [HOST_NAME]: every browser's key
# under ROOT (HKLM or HKCU) names the manifest in the folder, and that manifest exists.
check_host_keys() {
  local v=$1 root=$2 folder=$3 name=${4:-$host_name} browser manifest got
  for browser in 'Google\Chrome' 'Microsoft\Edge' 'Chromium' 'Mozilla'; do
    manifest="$folder\\$name.chromium.json"
    [ "$browser" = Mozilla ] && manifest="$folder\\$name.firefox.json"
    got=$(reg_default "$v" "$root\\Software\\$browser\\NativeMessagingHosts\\$name")
    check_eq "$root $browser: the native host key names $manifest" "$manifest" "$got"
    check "$root $browser: that manifest was installed" \
      test -f "$(timeout 60 wine winepath -u "$got" 2>/dev/null | tr -d '\r')"
  done
}
# check_no_host_keys VIEW ROOT [HOST_NAME]
check_no_host_keys() {
  local browser name=${3:-$host_name}
  for browser in 'Google\Chrome' 'Microsoft\Edge' 'Chromium' 'Mozilla'; do
    check "$2 $browser: no native host key $name" reg_lacks_key "$1" "$2\\Software\\$browser\\NativeMessagingHosts\\$name"
  done
}
# check_host_folder UNIX_FOLDER BUILD_FOLDER [HOST_NAME]: the host and its two manifests, as built.
check_host_folder() {
  local f ok=1 name=${3:-$host_name} files
  files="$host_exe $name.chromium.json $name.firefox.json"
  for f in $files; do cmp -s "$2/$f" "$1/$f" || ok=0; done
  check "host folder $(basename "$1") holds the built host and manifests" test $ok = 1
  check_eq "host folder $(basename "$1") holds nothing else" "$(tr ' ' '\n' <<<"$files" | sort)" "$(ls -A "$1" | sort)"
}
# check_admits MANIFEST KEY JSON_LIST: the manifest admits exactly those extensions.
check_admits() {
  local got
  got=$(/usr/bin/python3 -c 'import json, sys; print(json.dumps(json.load(open(sys.argv[1]))[sys.argv[2]]))' "$1" "$2" 2>&1)
  check_eq "$(basename "$1") admits exactly $3" "$3" "$got"
}
# setting_of SETTINGS NAME: a value the settings file defines (without its quotes).
setting_of() { sed -n "s/^!define \/ifndef $2 \"\(.*\)\"$/\1/p" "$1"; }
# assemble_hosts SETTINGS OUT: the default build's host programs with the
# manifests of the configure that wrote SETTINGS, as OUT/x64 and OUT/x86.
assemble_hosts() {
  local build name arch
  build=$(dirname "$(dirname "$1")")
  name=$(setting_of "$1" NATIVE_HOST_NAME)
  for arch in x64 x86; do
    mkdir -p "$2/$arch"
    cp "$build/host/$name.chromium.json" "$build/host/$name.firefox.json" "$2/$arch/" || return
  done
  cp "$host64/$host_exe" "$2/x64/" && cp "$host32/$host_exe" "$2/x86/"
}
# hosts_answer ROOT...: as a browser does, from each browser's key under each
# ROOT to the manifest it names and the program that names, driven over pipes
# against the reference launcher in the 32-bit view only, the 64-bit view only,
# then neither (installed_hosts_test.py; its checks count as ours).
hosts_answer() {
  local root browser manifest entries=() out rc oks not_oks
  for root in "$@"; do
    for browser in 'Google\Chrome' 'Microsoft\Edge' 'Chromium' 'Mozilla'; do
      manifest=$(reg_default 64 "$root\\Software\\$browser\\NativeMessagingHosts\\$host_name")
      [ -z "$manifest" ] || manifest=$(timeout 60 wine winepath -u "$manifest" 2>/dev/null | tr -d '\r')
      entries+=("$root $browser=$manifest")
    done
  done
  out=$(timeout 900 /usr/bin/python3 "$here/installed_hosts_test.py" wine "$launcher64" "$launcher32" "${entries[@]}" 2>&1)
  rc=$?
  echo "$out"
  oks=$(grep -c '^ok - ' <<<"$out")
  not_oks=$(grep -c '^not ok - ' <<<"$out")
  passed=$((passed + oks))
  failed=$((failed + not_oks))
  if [ $rc -ne 0 ] && [ "$not_oks" -eq 0 ]; then not_ok "the installed hosts' checks ran to their end" "exit $rc"; fi
}
# no_store_keys ROOT: no external-extension key in either browser, either view.
no_store_keys() {
  local v
  for v in 32 64; do
    reg_lacks_key $v "$1\\Software\\Google\\Chrome\\Extensions" &&
      reg_lacks_key $v "$1\\Software\\Microsoft\\Edge\\Extensions" || return
  done
}

# --- prefix --------------------------------------------------------------------
if timeout 300 wineboot -i >/dev/null 2>&1 && settle; then
  ok "fresh Wine prefix created"
else
  not_ok "fresh Wine prefix created"
fi
drive_c="$WINEPREFIX/drive_c"
check "prefix is 64-bit with 32-bit support (wow64)" test -d "$drive_c/windows/syswow64"
unix_root64="$drive_c/Program Files/Tovask/Launcher Plugin"
unix_root32="$drive_c/Program Files (x86)/Tovask/Launcher Plugin"

# Another plug-in's entries and another product of the same vendor: the
# uninstaller must leave all of these alone.
run_win reg add "$sibling_key" /v Path /d 'C:\Other\x64\npother.dll' /f /reg:64
run_win reg add "$sibling_key" /v Path /d 'C:\Other\x86\npother.dll' /f /reg:32
mkdir -p "$drive_c/Program Files/Tovask/Other Product"
echo keep >"$drive_c/Program Files/Tovask/Other Product/keep.txt"

# --- install -------------------------------------------------------------------
run_win "$setup" /S
rc=$?
settle
check_eq "silent install exits 0" 0 "$rc"

check "x64 DLL installed in its own folder" \
  cmp -s "$dll64" "$unix_root64/x64/zuradidi.dll"
check "x86 DLL installed in its own folder" \
  cmp -s "$dll32" "$unix_root32/x86/zuradidi.dll"
check_eq "x64 folder holds only the DLL" "zuradidi.dll" "$(ls -A "$unix_root64/x64" 2>&1)"
check_eq "x86 folder holds only the DLL" "zuradidi.dll" "$(ls -A "$unix_root32/x86" 2>&1)"
check "uninstaller written" test -s "$unix_root64/uninstall.exe"
check_host_folder "$unix_root64/host-x64" "$host64"
check_host_folder "$unix_root32/host-x86" "$host32"
check_host_keys 64 HKLM "$win_root64\\host-x64"
check_no_host_keys 64 HKCU
check_admits "$unix_root64/host-x64/$host_name.chromium.json" allowed_origins "[\"chrome-extension://$test_id/\"]"
check_admits "$unix_root32/host-x86/$host_name.firefox.json" allowed_extensions '["launcher@tovask.com"]'
check "a test build offers no store listing" no_store_keys HKLM
check_eq "the install records its mode" AllUsers \
  "$(sed -n 's/^Mode=//p' "$unix_root64/install.ini" | tr -d '\r')"

# check_plugin_key VIEW WINDOWS_DLL_PATH LOCAL_DLL
check_plugin_key() {
  local v=$1 path=$2 src=$3 got unix
  got=$(reg_value "$v" "$key" Path)
  check_eq "$v-bit view: Path is the installed DLL" "$path" "$got"
  unix=$(timeout 60 wine winepath -u "$got" 2>/dev/null | tr -d '\r')
  check "$v-bit view: Path names the file that was installed" cmp -s "$src" "$unix"
  check_eq "$v-bit view: Description" "$contact" "$(reg_value "$v" "$key" Description)"
  check_eq "$v-bit view: ProductName" "$product" "$(reg_value "$v" "$key" ProductName)"
  check_eq "$v-bit view: Vendor" "$vendor" "$(reg_value "$v" "$key" Vendor)"
  check_eq "$v-bit view: Version" "$version" "$(reg_value "$v" "$key" Version)"
  check_eq "$v-bit view: MIME type Description" "$contact" \
    "$(reg_value "$v" "$mime_key" Description)"
  check_eq "$v-bit view: MIME type Suffixes" launcher "$(reg_value "$v" "$mime_key" Suffixes)"
  check_eq "$v-bit view: Path is REG_SZ" REG_SZ \
    "$(timeout 60 wine reg query "$key" /v Path "/reg:$v" 2>/dev/null | tr -d '\r' |
      awk '$1 == "Path" { print $2 }')"
}
check_plugin_key 64 "$win_dll64" "$dll64"
check_plugin_key 32 "$win_dll32" "$dll32"
# The 32-bit view must really be the Wow6432Node a 32-bit browser reads.
check_eq "x86 entry sits under Wow6432Node" "$win_dll32" \
  "$(reg_value 64 'HKLM\Software\Wow6432Node\MozillaPlugins\'"$plugin_id" Path)"

check_eq "Add/Remove Programs: DisplayName" "$product" \
  "$(reg_value 64 "$uninst_key" DisplayName)"
check_eq "Add/Remove Programs: DisplayVersion" "$version" \
  "$(reg_value 64 "$uninst_key" DisplayVersion)"
check_eq "Add/Remove Programs: Publisher" "$vendor" "$(reg_value 64 "$uninst_key" Publisher)"
check_eq "Add/Remove Programs: URLInfoAbout" "$home_page" "$(reg_value 64 "$uninst_key" URLInfoAbout)"
check_eq "Add/Remove Programs: HelpLink" "$home_page" "$(reg_value 64 "$uninst_key" HelpLink)"
check_eq "Add/Remove Programs: UninstallString" "\"$win_uninst\"" \
  "$(reg_value 64 "$uninst_key" UninstallString)"
check_eq "Add/Remove Programs: QuietUninstallString" "\"$win_uninst\" /S" \
  "$(reg_value 64 "$uninst_key" QuietUninstallString)"

# --- uninstall -----------------------------------------------------------------
# The NSIS uninstaller copies itself to %TEMP%, starts the copy and exits at
# once; settle waits for the copy.  (Running it with _?=<dir> would wait, but
# then it cannot delete itself or its folder, which is part of what we check.)
run_win "$win_uninst" /S
rc=$?
settle
check_eq "silent uninstall exits 0" 0 "$rc"

check "x64 DLL removed" test ! -e "$unix_root64/x64/zuradidi.dll"
check "x86 DLL removed" test ! -e "$unix_root32/x86/zuradidi.dll"
check "uninstaller removed" test ! -e "$unix_root64/uninstall.exe"
check "x64 install folder removed" test ! -e "$unix_root64"
check "x86 vendor folder removed (it became empty)" \
  test ! -e "$drive_c/Program Files (x86)/Tovask"
check "x64 vendor folder kept (another product is in it)" \
  test -f "$drive_c/Program Files/Tovask/Other Product/keep.txt"
check "64-bit view: plug-in key removed" reg_lacks_key 64 "$key"
check_no_host_keys 64 HKLM
check "host folders removed" test ! -e "$unix_root64/host-x64" -a ! -e "$unix_root32/host-x86"
check "32-bit view: plug-in key removed" reg_lacks_key 32 "$key"
check "Add/Remove Programs entry removed" reg_lacks_key 64 "$uninst_key"
check_eq "64-bit view: sibling plug-in kept" 'C:\Other\x64\npother.dll' \
  "$(reg_value 64 "$sibling_key" Path)"
check_eq "32-bit view: sibling plug-in kept" 'C:\Other\x86\npother.dll' \
  "$(reg_value 32 "$sibling_key" Path)"

# --- upgrade, then uninstall after another install took over one key -------------
run_win "$setup" /S && run_win "$upgrade" /S
rc=$?
settle
check_eq "install, then upgrade over it, exit 0" 0 "$rc"
check_eq "upgrade rewrites Version (64-bit view)" 1.0.0.2 "$(reg_value 64 "$key" Version)"
check_eq "upgrade rewrites Version (32-bit view)" 1.0.0.2 "$(reg_value 32 "$key" Version)"
run_win reg add "$key" /v Path /d 'C:\Elsewhere\zuradidi.dll' /f /reg:32
run_win "$win_uninst" /S
rc=$?
settle
check_eq "second silent uninstall exits 0" 0 "$rc"
check "64-bit view: our key removed" reg_lacks_key 64 "$key"
check_eq "32-bit view: key naming another DLL kept" 'C:\Elsewhere\zuradidi.dll' \
  "$(reg_value 32 "$key" Path)"
check "files removed again" test ! -e "$unix_root64" -a ! -e "$unix_root32"

# --- per user, beside and apart from machine-wide ---------------------------------
hkcu_plugins='HKCU\Software\MozillaPlugins'
user_key="$hkcu_plugins\\$plugin_id"
user_key86="$hkcu_plugins\\$plugin_id-x86"
user_uninst_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\TovaskLauncherPlugin'
local_app_data=$(timeout 60 wine cmd /c echo %LOCALAPPDATA% 2>/dev/null | tr -d '\r')
user_root="$local_app_data\\Programs\\Tovask\\Launcher Plugin"
user_uninst="$user_root\\uninstall.exe"
unix_user_root=$(timeout 60 wine winepath -u "$user_root" 2>/dev/null | tr -d '\r')
unix_user_root=${unix_user_root%/}
check "the user's LocalAppData is known" test -n "$local_app_data" -a -n "$unix_user_root"
run_win reg delete "$key" /f /reg:32

run_win "$setup" /S /CurrentUser
rc=$?
settle
check_eq "silent install for the current user exits 0" 0 "$rc"
check "per user: x64 DLL installed" cmp -s "$dll64" "$unix_user_root/x64/zuradidi.dll"
check "per user: x86 DLL installed" cmp -s "$dll32" "$unix_user_root/x86/zuradidi.dll"
check "per user: uninstaller written" test -s "$unix_user_root/uninstall.exe"
check_host_keys 64 HKCU "$user_root\\host-x64"
check_host_folder "$unix_user_root/host-x86" "$host32"
check_eq "per user: HKCU names the x64 DLL" "$user_root\\x64\\zuradidi.dll" "$(reg_value 64 "$user_key" Path)"
check_eq "per user: HKCU names the x86 DLL under its own id" "$user_root\\x86\\zuradidi.dll" \
  "$(reg_value 64 "$user_key86" Path)"
check_eq "per user: Version" "$version" "$(reg_value 64 "$user_key" Version)"
check_eq "per user: MIME type Suffixes" launcher "$(reg_value 64 "$user_key\\MimeTypes\\$mime" Suffixes)"
check_eq "per user: own uninstall entry" "\"$user_uninst\"" "$(reg_value 64 "$user_uninst_key" UninstallString)"
check_eq "per user: uninstall entry's InstallLocation" "$user_root" \
  "$(reg_value 64 "$user_uninst_key" InstallLocation)"
check_eq "per user: uninstall entry's HelpLink" "$home_page" "$(reg_value 64 "$user_uninst_key" HelpLink)"
check "per user: no machine-wide key (64-bit view)" reg_lacks_key 64 "$key"
check "per user: no machine-wide key (32-bit view)" reg_lacks_key 32 "$key"
check "per user: no machine-wide uninstall entry" reg_lacks_key 64 "$uninst_key"
check "per user: nothing under Program Files" test ! -e "$unix_root64" -a ! -e "$unix_root32"

run_win "$setup" /S /AllUsers
rc=$?
settle
check_eq "machine-wide install beside it exits 0" 0 "$rc"
check_eq "machine-wide: 64-bit view names Program Files" "$win_dll64" "$(reg_value 64 "$key" Path)"
check_eq "machine-wide: 32-bit view names Program Files (x86)" "$win_dll32" "$(reg_value 32 "$key" Path)"
check_eq "machine-wide install leaves the user's key alone" "$user_root\\x64\\zuradidi.dll" \
  "$(reg_value 64 "$user_key" Path)"
check_eq "machine-wide install leaves the user's uninstall entry alone" "$user_root" \
  "$(reg_value 64 "$user_uninst_key" InstallLocation)"
# Both installs in place: each browser's key, machine-wide and the user's, leads
# to a host that reaches the launcher of either bitness.
hosts_answer HKLM HKCU

run_win "$user_uninst" /S
rc=$?
settle
check_eq "per-user uninstall exits 0" 0 "$rc"
check "per-user uninstall: x64 key removed" reg_lacks_key 64 "$user_key"
check "per-user uninstall: x86 key removed" reg_lacks_key 64 "$user_key86"
check "per-user uninstall: uninstall entry removed" reg_lacks_key 64 "$user_uninst_key"
check_no_host_keys 64 HKCU
check_host_keys 64 HKLM "$win_root64\\host-x64"
check "per-user uninstall: files and folders removed" test ! -e "$unix_user_root" -a \
  ! -e "$(dirname "$unix_user_root")"
check_eq "per-user uninstall keeps the machine-wide key (64-bit view)" "$win_dll64" "$(reg_value 64 "$key" Path)"
check_eq "per-user uninstall keeps the machine-wide key (32-bit view)" "$win_dll32" "$(reg_value 32 "$key" Path)"
check_eq "per-user uninstall keeps the machine-wide uninstall entry" "\"$win_uninst\"" \
  "$(reg_value 64 "$uninst_key" UninstallString)"
check "per-user uninstall keeps the machine-wide files" \
  cmp -s "$dll64" "$unix_root64/x64/zuradidi.dll"

run_win "$setup" /S /CurrentUser && run_win "$win_uninst" /S
rc=$?
settle
check_eq "per-user install, then machine-wide uninstall, exit 0" 0 "$rc"
check "machine-wide uninstall: keys removed" bash -c '! wine reg query "$1" /reg:64 >/dev/null 2>&1 &&
  ! wine reg query "$1" /reg:32 >/dev/null 2>&1' _ "$key"
check "machine-wide uninstall: files removed" test ! -e "$unix_root64" -a ! -e "$unix_root32"
check_eq "machine-wide uninstall keeps the user's key" "$user_root\\x64\\zuradidi.dll" \
  "$(reg_value 64 "$user_key" Path)"
check_eq "machine-wide uninstall keeps the user's uninstall entry" "\"$user_uninst\"" \
  "$(reg_value 64 "$user_uninst_key" UninstallString)"
check "machine-wide uninstall keeps the user's files" cmp -s "$dll32" "$unix_user_root/x86/zuradidi.dll"
run_win "$user_uninst" /S
settle
check "last uninstall leaves no key of ours" bash -c '! wine reg query "$1" /reg:64 >/dev/null 2>&1 &&
  ! wine reg query "$2" /reg:64 >/dev/null 2>&1' _ "$user_key" "$user_uninst_key"

# --- the browsers' keys name the native host; another install's key stays --------
# The launcher registered for x86 alone: the x64 host still serves (it hands over).
clsid_key="HKLM\\Software\\Classes\\CLSID\\$launcher_clsid\\InprocServer32"
run_win reg add "$clsid_key" /ve /d 'C:\Launcher\x86\tovask_launcher.dll' /f /reg:32
# Chrome's key names an existing manifest of another install; Edge's one that is gone.
foreign_manifest="C:\\Other\\$host_name.chromium.json"
chrome_host_key="HKLM\\Software\\Google\\Chrome\\NativeMessagingHosts\\$host_name"
edge_host_key="HKLM\\Software\\Microsoft\\Edge\\NativeMessagingHosts\\$host_name"
mkdir -p "$drive_c/Other" && echo '{}' >"$drive_c/Other/$host_name.chromium.json"
run_win reg add "$chrome_host_key" /ve /d "$foreign_manifest" /f /reg:64
run_win reg add "$edge_host_key" /ve /d "C:\\Gone\\$host_name.chromium.json" /f /reg:64
run_win "$setup" /S /AllUsers
settle
check_eq "another install's existing manifest keeps its Chrome key" "$foreign_manifest" "$(reg_default 64 "$chrome_host_key")"
check_eq "a key naming a manifest that is gone is taken over" "$win_root64\\host-x64\\$host_name.chromium.json" \
  "$(reg_default 64 "$edge_host_key")"
check_eq "launcher for x86 only: Firefox's key still names the x64 host" "$win_root64\\host-x64\\$host_name.firefox.json" \
  "$(reg_default 64 "HKLM\\Software\\Mozilla\\NativeMessagingHosts\\$host_name")"
run_win "$setup" /S /CurrentUser
settle
check_host_keys 64 HKCU "$user_root\\host-x64"
run_win reg add 'HKLM\Software\Mozilla\NativeMessagingHosts\com.example.other' /ve /d 'C:\Other\other.json' /f /reg:64
run_win "$win_uninst" /S
settle
run_win "$user_uninst" /S
settle
check_eq "the uninstall leaves another install's Chrome key" "$foreign_manifest" "$(reg_default 64 "$chrome_host_key")"
run_win reg delete "$chrome_host_key" /f /reg:64
check_no_host_keys 64 HKLM
check_no_host_keys 64 HKCU
check_eq "another native host's key is kept" 'C:\Other\other.json' \
  "$(reg_default 64 'HKLM\Software\Mozilla\NativeMessagingHosts\com.example.other')"
run_win reg delete "HKLM\\Software\\Classes\\CLSID\\$launcher_clsid" /f /reg:32

# --- a reinstall elsewhere, then the old folder's uninstaller --------------------------
# It removes its own folder and nothing the install in folder B uses, though
# both share the x86 folder under Program Files (x86).
folder_a='C:\FolderA'
folder_b='C:\FolderB'
run_win "$setup" /S /AllUsers "/D=$folder_a"
settle
cp "$drive_c/FolderA/uninstall.exe" "$tmp/uninstall-a.exe"
run_win "$setup" /S /AllUsers "/D=$folder_b"
settle
[ -f "$drive_c/FolderA/uninstall.exe" ] || cp "$tmp/uninstall-a.exe" "$drive_c/FolderA/uninstall.exe"
run_win "$folder_a\\uninstall.exe" /S
rc=$?
settle
check_eq "folder A's uninstaller, after a reinstall to B, exits 0" 0 "$rc"
check "folder A's files are gone" test ! -e "$drive_c/FolderA"
check_eq "B keeps its 64-bit registration" "$folder_b\\x64\\zuradidi.dll" "$(reg_value 64 "$key" Path)"
check_eq "B keeps its 32-bit registration" "$win_dll32" "$(reg_value 32 "$key" Path)"
check "B keeps its x64 DLL" cmp -s "$dll64" "$drive_c/FolderB/x64/zuradidi.dll"
check "B keeps its x86 DLL" cmp -s "$dll32" "$unix_root32/x86/zuradidi.dll"
check_host_keys 64 HKLM "$folder_b\\host-x64"
check_host_folder "$drive_c/FolderB/host-x64" "$host64"
check_host_folder "$unix_root32/host-x86" "$host32"
check_eq "B keeps its uninstall entry" "$folder_b" "$(reg_value 64 "$uninst_key" InstallLocation)"
run_win "$folder_b\\uninstall.exe" /S
settle
check "B's uninstaller then removes the rest" bash -c '! wine reg query "$1" /reg:64 >/dev/null 2>&1 &&
  ! wine reg query "$1" /reg:32 >/dev/null 2>&1 && [ ! -e "$2" ] && [ ! -e "$3" ]' _ "$key" "$drive_c/FolderB" "$unix_root32"
check_no_host_keys 64 HKLM

# --- an older per-user uninstaller, run by an administrator ---------------------------
# The user reinstalled to another folder, then a machine-wide install came:
# the first per-user folder's uninstaller touches neither.
user_b="$local_app_data\\UserFolderB"
run_win "$setup" /S /CurrentUser
settle
run_win "$setup" /S /CurrentUser "/D=$user_b"
settle
run_win "$setup" /S /AllUsers
settle
run_win "$user_uninst" /S
rc=$?
settle
check_eq "the older per-user uninstaller exits 0" 0 "$rc"
check "the older per-user folder is gone" test ! -e "$unix_user_root"
check_eq "machine-wide keeps its 64-bit registration" "$win_dll64" "$(reg_value 64 "$key" Path)"
check_eq "machine-wide keeps its 32-bit registration" "$win_dll32" "$(reg_value 32 "$key" Path)"
check_host_keys 64 HKLM "$win_root64\\host-x64"
check_host_folder "$unix_root64/host-x64" "$host64"
check_host_folder "$unix_root32/host-x86" "$host32"
check "machine-wide keeps its DLLs" cmp -s "$dll32" "$unix_root32/x86/zuradidi.dll"
check_eq "machine-wide keeps its uninstall entry" "$win_root64" "$(reg_value 64 "$uninst_key" InstallLocation)"
check_eq "the newer per-user install keeps its key" "$user_b\\x64\\zuradidi.dll" "$(reg_value 64 "$user_key" Path)"
check_eq "the newer per-user install keeps its x86 key" "$user_b\\x86\\zuradidi.dll" "$(reg_value 64 "$user_key86" Path)"
check_host_keys 64 HKCU "$user_b\\host-x64"
check_eq "the newer per-user install keeps its uninstall entry" "$user_b" \
  "$(reg_value 64 "$user_uninst_key" InstallLocation)"
run_win "$user_b\\uninstall.exe" /S
settle
run_win "$win_uninst" /S
settle
check "both removed afterwards" bash -c '! wine reg query "$1" /reg:64 >/dev/null 2>&1 &&
  ! wine reg query "$2" /reg:64 >/dev/null 2>&1 && ! wine reg query "$3" /reg:64 >/dev/null 2>&1' _ \
  "$key" "$user_key" "$user_uninst_key"

run_win "$setup" /S /AllUsers /CurrentUser
rc=$?
settle
check_eq "/AllUsers with /CurrentUser is refused" 2 "$rc"
check "a refused install writes nothing" bash -c '! wine reg query "$1" /reg:64 >/dev/null 2>&1 &&
  ! wine reg query "$2" /reg:64 >/dev/null 2>&1 && [ ! -e "$3" ]' _ "$key" "$user_key" "$unix_user_root"

# --- a build for another domain, beside the default one ---------------------------
# Its own folder, plug-in id, uninstall entry and native host name: installing
# or removing one leaves the other whole, and each browser reaches each one's host.
if [ -n "$other_settings" ]; then
  other_setup="$tmp/zuradidi-setup-example.org.exe"
  other_host=org.example.launcher
  check_eq "example.org's host name derives from its domain" "$other_host" "$(setting_of "$other_settings" NATIVE_HOST_NAME)"
  assemble_hosts "$other_settings" "$tmp/other-hosts"
  other_key="$plugins\\@example.org/TovaskLauncherPlugin"
  other_uninst_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\TovaskLauncherPlugin-example.org'
  other_root64='C:\Program Files\Tovask\Launcher Plugin (example.org)'
  other_root32='C:\Program Files (x86)\Tovask\Launcher Plugin (example.org)'
  unix_other64="$drive_c/Program Files/Tovask/Launcher Plugin (example.org)"
  unix_other32="$drive_c/Program Files (x86)/Tovask/Launcher Plugin (example.org)"
  check "makensis builds the example.org installer" makensis -NOCD -V2 -WX -DSETTINGS="$other_settings" \
    -DDLL_X64="$dll64" -DDLL_X86="$dll32" -DHOST_X64="$tmp/other-hosts/x64" -DHOST_X86="$tmp/other-hosts/x86" \
    -DOUTFILE="$other_setup" "$script"

  # example.org's uninstaller first, then the default's: each leaves the other whole.
  run_win "$setup" /S && run_win "$other_setup" /S
  rc=$?
  settle
  check_eq "two domains: both install, exit 0" 0 "$rc"
  check_host_keys 64 HKLM "$other_root64\\host-x64" "$other_host"
  check_host_keys 64 HKLM "$win_root64\\host-x64"
  check_admits "$unix_other64/host-x64/$other_host.firefox.json" allowed_extensions '["launcher@example.org"]'
  run_win "$other_root64\\uninstall.exe" /S
  rc=$?
  settle
  check_eq "two domains: uninstalling example.org first exits 0" 0 "$rc"
  check_no_host_keys 64 HKLM "$other_host"
  check "two domains: example.org's files are gone" test ! -e "$unix_other64" -a ! -e "$unix_other32"
  check_host_keys 64 HKLM "$win_root64\\host-x64"
  check_host_folder "$unix_root64/host-x64" "$host64"
  check_host_folder "$unix_root32/host-x86" "$host32"
  check_eq "two domains: the default's key stays" "$win_dll64" "$(reg_value 64 "$key" Path)"
  check_eq "two domains: the default's 32-bit key stays" "$win_dll32" "$(reg_value 32 "$key" Path)"
  check_eq "two domains: the default's uninstall entry stays" "$win_root64" "$(reg_value 64 "$uninst_key" InstallLocation)"

  run_win "$other_setup" /S
  rc=$?
  settle
  check_eq "two domains: example.org installs again beside the default, exit 0" 0 "$rc"
  check "two domains: example.org's x64 DLL in a folder of its own" cmp -s "$dll64" "$unix_other64/x64/zuradidi.dll"
  check "two domains: example.org's x86 DLL in a folder of its own" cmp -s "$dll32" "$unix_other32/x86/zuradidi.dll"
  check "two domains: the default's x64 DLL stays" cmp -s "$dll64" "$unix_root64/x64/zuradidi.dll"
  check "two domains: the default's x86 DLL stays" cmp -s "$dll32" "$unix_root32/x86/zuradidi.dll"
  for v in 64 32; do
    [ $v = 64 ] && dir=$other_root64\\x64 || dir=$other_root32\\x86
    check_eq "two domains, $v-bit view: example.org's key names its DLL" "$dir\\zuradidi.dll" \
      "$(reg_value $v "$other_key" Path)"
    [ $v = 64 ] && dir=$win_dll64 || dir=$win_dll32
    check_eq "two domains, $v-bit view: the default's key still names its DLL" "$dir" "$(reg_value $v "$key" Path)"
  done
  check_eq "two domains: example.org's DisplayName" "Tovask Launcher Plugin (example.org)" \
    "$(reg_value 64 "$other_uninst_key" DisplayName)"
  check_eq "two domains: example.org's uninstall entry names its folder" "$other_root64" \
    "$(reg_value 64 "$other_uninst_key" InstallLocation)"
  check_eq "two domains: the default's DisplayName" "$product" "$(reg_value 64 "$uninst_key" DisplayName)"
  check_eq "two domains: the default's uninstall entry names its folder" "$win_root64" \
    "$(reg_value 64 "$uninst_key" InstallLocation)"

  # The default goes first: the vendor folders it shares must stay for the other.
  run_win "$win_uninst" /S
  rc=$?
  settle
  check_eq "two domains: uninstalling the default exits 0" 0 "$rc"
  check "two domains: the default's files are gone" test ! -e "$unix_root64" -a ! -e "$unix_root32"
  check "two domains: the default's 64-bit key is gone" reg_lacks_key 64 "$key"
  check "two domains: the default's 32-bit key is gone" reg_lacks_key 32 "$key"
  check "two domains: the default's uninstall entry is gone" reg_lacks_key 64 "$uninst_key"
  check "two domains: example.org's x64 DLL stays" cmp -s "$dll64" "$unix_other64/x64/zuradidi.dll"
  check "two domains: example.org's x86 DLL stays" cmp -s "$dll32" "$unix_other32/x86/zuradidi.dll"
  check_no_host_keys 64 HKLM
  check_host_keys 64 HKLM "$other_root64\\host-x64" "$other_host"
  check_host_folder "$unix_other64/host-x64" "$tmp/other-hosts/x64" "$other_host"
  check_host_folder "$unix_other32/host-x86" "$tmp/other-hosts/x86" "$other_host"
  check_eq "two domains: example.org's 64-bit key stays" "$other_root64\\x64\\zuradidi.dll" \
    "$(reg_value 64 "$other_key" Path)"
  check_eq "two domains: example.org's 32-bit key stays" "$other_root32\\x86\\zuradidi.dll" \
    "$(reg_value 32 "$other_key" Path)"
  check_eq "two domains: example.org's uninstall entry stays" "\"$other_root64\\uninstall.exe\"" \
    "$(reg_value 64 "$other_uninst_key" UninstallString)"

  run_win "$other_root64\\uninstall.exe" /S
  rc=$?
  settle
  check_eq "two domains: uninstalling example.org exits 0" 0 "$rc"
  check "two domains: example.org's 64-bit key is gone" reg_lacks_key 64 "$other_key"
  check "two domains: example.org's 32-bit key is gone" reg_lacks_key 32 "$other_key"
  check "two domains: example.org's uninstall entry is gone" reg_lacks_key 64 "$other_uninst_key"
  check_no_host_keys 64 HKLM "$other_host"
  check "two domains: nothing of either is left under Program Files" \
    test ! -e "$unix_other64" -a ! -e "$drive_c/Program Files (x86)/Tovask"
fi

# --- a release build: store IDs, no test extension ------------------------------------
# Its hosts admit exactly the IDs the configure line gave; Chrome and Edge are
# offered the extension through their external-extension keys (HKLM's in the
# 32-bit view, where they read them), removed again by the uninstaller.
if [ -n "$release_settings" ]; then
  release_setup="$tmp/zuradidi-setup-release.exe"
  release_cache="$(dirname "$(dirname "$release_settings")")/CMakeCache.txt"
  cached() { sed -n "s/^$1:[A-Z]*=//p" "$release_cache"; }
  release_origins=$(cached ZURADIDI_CHROMIUM_EXTENSION_IDS | /usr/bin/python3 -c \
    'import json, sys; print(json.dumps(["chrome-extension://%s/" % i for i in sys.stdin.read().strip().split(";")]))')
  release_firefox=$(cached ZURADIDI_FIREFOX_EXTENSION_ID)
  chrome_id=$(cached ZURADIDI_CHROMIUM_EXTENSION_IDS | cut -d';' -f1)
  edge_id=$(cached ZURADIDI_EDGE_EXTENSION_ID)
  [ -n "$edge_id" ] || edge_id=$chrome_id
  check_eq "release settings: built without the test switch" OFF "$(cached ZURADIDI_ALLOW_TEST_EXTENSION)"
  chrome_ext='Software\Google\Chrome\Extensions\'"$chrome_id"
  edge_ext='Software\Microsoft\Edge\Extensions\'"$edge_id"
  assemble_hosts "$release_settings" "$tmp/release-hosts"
  check "makensis builds the release installer" makensis -NOCD -V2 -WX -DSETTINGS="$release_settings" \
    -DDLL_X64="$dll64" -DDLL_X86="$dll32" -DHOST_X64="$tmp/release-hosts/x64" -DHOST_X86="$tmp/release-hosts/x86" \
    -DOUTFILE="$release_setup" "$script"

  run_win "$release_setup" /S /AllUsers && run_win "$release_setup" /S /CurrentUser
  rc=$?
  settle
  check_eq "release: both modes install, exit 0" 0 "$rc"
  for arch in x64 x86; do
    [ $arch = x64 ] && folder=$unix_root64/host-x64 || folder=$unix_root32/host-x86
    check_admits "$folder/$host_name.chromium.json" allowed_origins "$release_origins"
    check_admits "$folder/$host_name.firefox.json" allowed_extensions "[\"$release_firefox\"]"
  done
  check_host_keys 64 HKLM "$win_root64\\host-x64"
  for root in HKLM HKCU; do
    check_eq "release, $root: Chrome is offered the store's extension" \
      https://clients2.google.com/service/update2/crx "$(reg_value 32 "$root\\$chrome_ext" update_url)"
    check_eq "release, $root: Edge is offered the store's extension" \
      https://edge.microsoft.com/extensionwebstorebase/v1/crx "$(reg_value 32 "$root\\$edge_ext" update_url)"
  done
  run_win "$win_uninst" /S
  settle
  check "release: the machine-wide uninstall removes HKLM's offers" bash -c '! wine reg query "HKLM\$1" /reg:32 >/dev/null 2>&1 &&
    ! wine reg query "HKLM\$2" /reg:32 >/dev/null 2>&1' _ "$chrome_ext" "$edge_ext"
  check_eq "release: the user's offer stays with the user's install" \
    https://clients2.google.com/service/update2/crx "$(reg_value 32 "HKCU\\$chrome_ext" update_url)"
  run_win "$user_uninst" /S
  settle
  check "release: the per-user uninstall removes HKCU's offers" bash -c '! wine reg query "HKCU\\$1" /reg:32 >/dev/null 2>&1 &&
    ! wine reg query "HKCU\\$2" /reg:32 >/dev/null 2>&1' _ "$chrome_ext" "$edge_ext"
  check "release: nothing of it is left" test ! -e "$unix_root64" -a ! -e "$unix_user_root"
fi

echo "# took $(($(date +%s) - start)) s"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
