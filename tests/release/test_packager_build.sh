#!/usr/bin/env bash
# A packager's build end to end: tools/build-installer.sh with a configure line
# of the packager's own (vendor, contact, home page, domain, version, and a
# signing command using a throwaway self-signed certificate made here with
# openssl). The vendor is not ASCII and has quotes in it, and the copyright
# is left to follow it. Every shipped file must carry those values and verify with
# `osslsigncode verify`: both DLLs, both native hosts, the installer, and the uninstaller that
# installer writes (installed under Wine, per user, to get at it). A build
# without the signing setting must carry no signature. The packager names the
# store IDs: the hosts admit exactly those, the Chromium package carries no
# key, the installer offers the listing, and the guide for administrators
# beside the installer carries the build's values; without store IDs, or with
# the test key's, build-installer.sh refuses before building anything.
#
# Usage: tests/release/test_packager_build.sh BUILD_ROOT [UNSIGNED_X64_DLL]
# BUILD_ROOT gets the signed builds, made from scratch: it is emptied first.
# UNSIGNED_X64_DLL, when given, must carry no signature.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
out=${1:?usage: test_packager_build.sh BUILD_ROOT [UNSIGNED_X64_DLL]}
unsigned=${2:-}
rm -rf "$out"

passed=0
failed=0
ok() { passed=$((passed + 1)); echo "ok - $1"; }
not_ok() { failed=$((failed + 1)); echo "not ok - $1"; [ $# -lt 2 ] || echo "#   $2"; }
check() { local d=$1; shift; if "$@"; then ok "$d"; else not_ok "$d"; fi; }

# The packager's values; none is a default.
vendor='Example "Games" Société ©'
copyright="Copyright (C) 2026 $vendor"
# The vendor as a folder name: Windows refuses quotes in one.
vendor_dir='Example Games Société ©'
contact=help@example.org
home_page=https://games.example.org/
domain=example.org
version=2.3.4.5
chrome_id=bcdefghijklmnopabcdefghijklmnopa
edge_id=cdefghijklmnopabcdefghijklmnopab
firefox_id=launcher-store@example.org
host_name=org.example.launcher

tmp=$(mktemp -d /tmp/zuradidi-packager.XXXXXX)
export WINEPREFIX="$tmp/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
  wineserver -k >/dev/null 2>&1
  rm -rf "$tmp"
}
trap cleanup EXIT

openssl req -x509 -newkey rsa:2048 -nodes -days 1 -keyout "$tmp/key.pem" -out "$tmp/cert.pem" \
  -subj "/CN=zuradidi throwaway test signer" -addext "extendedKeyUsage=codeSigning" >/dev/null 2>&1 ||
  { echo "openssl could not make a certificate" >&2; exit 2; }
# What a packager writes around osslsigncode, which cannot sign a file in place.
cat >"$tmp/sign.sh" <<EOF
#!/bin/sh
set -e
osslsigncode sign -certs "$tmp/cert.pem" -key "$tmp/key.pem" -n "Tovask Launcher Plugin" \\
  -in "\$1" -out "\$1.signed" >/dev/null
mv -f "\$1.signed" "\$1"
echo "\$1" >>"$tmp/signed.list"
EOF
chmod +x "$tmp/sign.sh"

verify() { # verify DESCRIPTION FILE
  local log
  if log=$(osslsigncode verify -CAfile "$tmp/cert.pem" -in "$2" 2>&1) &&
    grep -q "Signature verification: ok" <<<"$log"; then
    ok "$1 carries a valid signature"
  else
    not_ok "$1 carries a valid signature" "$(tail -3 <<<"$log")"
  fi
}

check_eq() {
  if [ "$2" = "$3" ]; then ok "$1"; else not_ok "$1" "expected [$2], got [$3]"; fi
}
pe_fact() { "$root/tools/pe_info.py" "$1" | sed -n "s/^$2 //p"; }

# A release without store IDs, or with the test key's, is refused at once
# with a message naming the settings; nothing is built.
# name | extra settings | a setting the message must name
refusals=(
  "no store IDs||ZURADIDI_CHROMIUM_EXTENSION_IDS"
  "the test key's ID|-DZURADIDI_CHROMIUM_EXTENSION_IDS=kimogebjofggccjploiklpolgokpmfdo -DZURADIDI_FIREFOX_EXTENSION_ID=$firefox_id|ZURADIDI_ALLOW_TEST_EXTENSION"
)
for refusal in "${refusals[@]}"; do
  IFS='|' read -r what extra named <<<"$refusal"
  # shellcheck disable=SC2086 # the extra settings are words
  if ZURADIDI_BUILD_ROOT=$tmp/refused "$root/tools/build-installer.sh" "-DZURADIDI_PRODUCT_WEB_DOMAIN=$domain" \
    $extra >/dev/null 2>"$tmp/refused.log"; then
    not_ok "build-installer.sh refuses a release with $what"
  else
    check "build-installer.sh refuses a release with $what, naming $named" grep -q "$named" "$tmp/refused.log"
  fi
  check "build-installer.sh builds nothing for a release with $what" test ! -e "$tmp/refused/installer"
done

# No GoogleTest on a packager's machine: configure fails if anything asks for it.
if setup=$(ZURADIDI_BUILD_ROOT=$out "$root/tools/build-installer.sh" -DZURADIDI_GTEST_SOURCE_DIR=/nonexistent \
  "-DZURADIDI_COMPANY_NAME=$vendor" "-DZURADIDI_CONTACT_ADDRESS=$contact" \
  "-DZURADIDI_HOME_PAGE_URL=$home_page" "-DZURADIDI_PRODUCT_WEB_DOMAIN=$domain" \
  "-DZURADIDI_VERSION=$version" "-DZURADIDI_SIGN_COMMAND=$tmp/sign.sh %1" \
  "-DZURADIDI_CHROMIUM_EXTENSION_IDS=$chrome_id;$edge_id" "-DZURADIDI_EDGE_EXTENSION_ID=$edge_id" \
  "-DZURADIDI_FIREFOX_EXTENSION_ID=$firefox_id" \
  2>"$tmp/build.log" | tail -1) && [ -s "$setup" ]; then
  ok "build-installer.sh builds a signed installer"
else
  not_ok "build-installer.sh builds a signed installer" "$(tail -5 "$tmp/build.log")"
  echo "$passed passed, $failed failed"
  exit 1
fi
for arch in x64 x86; do
  check "$arch build: configured with tests off" grep -qx 'ZURADIDI_TESTS:BOOL=OFF' "$out/windows-$arch/CMakeCache.txt"
done
verify "x64 DLL" "$out/windows-x64/plugins/zuradidi.dll"
verify "x86 DLL" "$out/windows-x86/plugins/zuradidi.dll"
verify "x64 native host" "$out/windows-x64/host/tovask-launcher-host.exe"
verify "x86 native host" "$out/windows-x86/host/tovask-launcher-host.exe"
verify "installer" "$setup"
check_eq "installer is named after the version" "zuradidi-setup-$version.exe" "$(basename "$setup")"
for arch in x64 x86; do
  dll=$out/windows-$arch/plugins/zuradidi.dll
  check_eq "$arch DLL: version resource numbers" "$version" "$(pe_fact "$dll" "version FIXED")"
  check_eq "$arch DLL: FileVersion" "2, 3, 4, 5" "$(pe_fact "$dll" "version FileVersion")"
  check_eq "$arch DLL: ProductVersion" "2, 3, 4, 5" "$(pe_fact "$dll" "version ProductVersion")"
  check_eq "$arch DLL: CompanyName" "$vendor" "$(pe_fact "$dll" "version CompanyName")"
  check_eq "$arch DLL: LegalCopyright follows the company" "$copyright" "$(pe_fact "$dll" "version LegalCopyright")"
  check "$arch DLL: the domain is built in" grep -qaF "$domain" "$dll"
  check "$arch DLL: the contact address is built in" grep -qaF "$contact" "$dll"
done
check_eq "installer: version resource" "$version" "$(pe_fact "$setup" "version FIXED")"
check_eq "installer: CompanyName" "$vendor" "$(pe_fact "$setup" "version CompanyName")"
check_eq "installer: LegalCopyright" "$copyright" "$(pe_fact "$setup" "version LegalCopyright")"
# Enough to tell why a rebuild elsewhere differs: each tool with its version.
for package in g++-mingw-w64-x86-64-posix binutils-mingw-w64-i686 nsis cmake; do
  check "build-info beside the installer gives the version of $package" \
    awk -v p="$package" '$1 == p && $2 ~ /^[0-9]/ { found = 1 } END { exit !found }' "$setup.buildinfo"
done
check "build-info says the test extension was not admitted" grep -qx 'ZURADIDI_ALLOW_TEST_EXTENSION=OFF' "$setup.buildinfo"

# The release identity: what the hosts admit, what the packages carry.
admits() { # admits MANIFEST KEY: the list, as JSON
  /usr/bin/python3 -c 'import json, sys; print(json.dumps(json.load(open(sys.argv[1]))[sys.argv[2]]))' "$1" "$2" 2>&1
}
for arch in x64 x86; do
  check_eq "$arch host admits exactly the store IDs" \
    "[\"chrome-extension://$chrome_id/\", \"chrome-extension://$edge_id/\"]" \
    "$(admits "$out/windows-$arch/host/$host_name.chromium.json" allowed_origins)"
  check_eq "$arch host admits exactly the Firefox add-on" "[\"$firefox_id\"]" \
    "$(admits "$out/windows-$arch/host/$host_name.firefox.json" allowed_extensions)"
done
check "the Chromium package carries no key" bash -c '[ -f "$1" ] && ! grep -q "\"key\"" "$1"' _ \
  "$out/windows-x64/extension/chromium/manifest.json"
check_eq "the Firefox package is the store's add-on" "\"$firefox_id\"" \
  "$(/usr/bin/python3 -c 'import json, sys; print(json.dumps(json.load(open(sys.argv[1]))["browser_specific_settings"]["gecko"]["id"]))' \
    "$out/windows-x64/extension/firefox/manifest.json" 2>&1)"

# The guide beside the installer carries this build's values.
guide=$out/installer/administrators.md
check "the guide for administrators is beside the installer" test -s "$guide"
for text in "zuradidi-setup-$version.exe /S /AllUsers" "\`$domain\` and its subdomains" "\`$host_name\`" \
  "Chrome Web Store extension ID | \`$chrome_id\`" "\`$edge_id\` (\`https://edge.microsoft.com/extensionwebstorebase/v1/crx\`)" \
  "\"$firefox_id\": {" "%ProgramFiles%\\$vendor_dir\\Launcher Plugin ($domain)\\uninstall.exe\" /S" \
  "Uninstall\\TovaskLauncherPlugin-$domain" "/d \"$chrome_id;https://clients2.google.com/service/update2/crx\"" \
  "NativeMessagingHosts\\$host_name\" /ve" "https://addons.mozilla.org/firefox/addon/$firefox_id/"; do
  check "the guide says: $text" grep -qF -- "$text" "$guide"
done
check "the guide names no test build" bash -c '! grep -qi "test build\|$1" "$2"' _ kimogebjofggccjploiklpolgokpmfdo "$guide"

if "$root/tools/wine-prefix.sh" "$WINEPREFIX" && timeout 300 wine "$setup" /S /CurrentUser </dev/null >/dev/null 2>&1 &&
  timeout 300 wineserver -w; then
  ok "signed installer installs under Wine"
else
  not_ok "signed installer installs under Wine"
fi
# reg_value KEY NAME: the value's text. Read from an export, which is UTF-16:
# reg query prints to a pipe in a code page that loses what is not ASCII.
reg_value() {
  rm -f "$tmp/value.reg"
  timeout 120 wine reg export "$1" "Z:${tmp//\//\\}\\value.reg" /y /reg:64 >/dev/null 2>&1
  [ -f "$tmp/value.reg" ] || return 0
  /usr/bin/python3 - "$tmp/value.reg" "$2" <<'EOF'
import re
import sys

def unescape(text):
    return re.sub(r"\\(.)", r"\1", text)

sections = 0
for line in open(sys.argv[1], encoding="utf-16").read().splitlines():
    if line.startswith("["):
        sections += 1
        if sections > 1:
            break  # a subkey: the key's own values come first
    match = re.match(r'"((?:[^"\\]|\\.)*)"="((?:[^"\\]|\\.)*)"$', line)
    if match and unescape(match.group(1)) == sys.argv[2]:
        print(unescape(match.group(2)))
EOF
}
key="HKCU\\Software\\MozillaPlugins\\@$domain/TovaskLauncherPlugin"
# A domain other than the default names the uninstall entry and the folder.
uninst_key="HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\TovaskLauncherPlugin-$domain"
check_eq "registered under the packager's domain, with its vendor" "$vendor" "$(reg_value "$key" Vendor)"
check_eq "registered version" "$version" "$(reg_value "$key" Version)"
check_eq "registered description: the contact" "$contact" "$(reg_value "$key" Description)"
check_eq "uninstall entry: DisplayVersion" "$version" "$(reg_value "$uninst_key" DisplayVersion)"
check_eq "uninstall entry: Publisher" "$vendor" "$(reg_value "$uninst_key" Publisher)"
check_eq "uninstall entry: Contact" "$contact" "$(reg_value "$uninst_key" Contact)"
check_eq "uninstall entry: URLInfoAbout" "$home_page" "$(reg_value "$uninst_key" URLInfoAbout)"
check_eq "uninstall entry: HelpLink" "$home_page" "$(reg_value "$uninst_key" HelpLink)"
check_eq "uninstall entry: DisplayName names the domain" "Tovask Launcher Plugin ($domain)" \
  "$(reg_value "$uninst_key" DisplayName)"
check_eq "Chrome is offered the store's extension" https://clients2.google.com/service/update2/crx \
  "$(reg_value "HKCU\\Software\\Google\\Chrome\\Extensions\\$chrome_id" update_url)"
check_eq "Edge is offered the Edge Add-ons extension" https://edge.microsoft.com/extensionwebstorebase/v1/crx \
  "$(reg_value "HKCU\\Software\\Microsoft\\Edge\\Extensions\\$edge_id" update_url)"
install_location=$(reg_value "$uninst_key" InstallLocation)
check "uninstall entry: the folder is the vendor's, named after the domain" \
  bash -c '[[ $1 == *"\\Programs\\$2\\Launcher Plugin ($3)" ]]' _ "$install_location" "$vendor_dir" "$domain"
uninstaller=$(find "$WINEPREFIX/drive_c/users" -path "*/$vendor_dir/Launcher Plugin ($domain)/uninstall.exe" | head -1)
if [ -n "$uninstaller" ]; then
  verify "uninstaller" "$uninstaller"
else
  not_ok "uninstaller found after the install"
fi

if [ -n "$unsigned" ]; then
  check_eq "a build without ZURADIDI_SIGN_COMMAND is unsigned" 0 "$(pe_fact "$unsigned" signed)"
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
