#!/usr/bin/env bash
# The signing hook end to end: a throwaway self-signed code-signing certificate
# made here with openssl, a packager's build through tools/build-installer.sh
# with ZURADIDI_SIGN_COMMAND naming osslsigncode, then `osslsigncode verify` on
# both DLLs, the installer, and the uninstaller that installer writes (installed
# under Wine to get at it). A build without the setting must carry no signature.
#
# Usage: tests/release/test_signing.sh BUILD_ROOT [UNSIGNED_X64_DLL]
# BUILD_ROOT gets the signed builds (tests off); UNSIGNED_X64_DLL, when given,
# must not verify.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
out=${1:?usage: test_signing.sh BUILD_ROOT [UNSIGNED_X64_DLL]}
unsigned=${2:-}

passed=0
failed=0
ok() { passed=$((passed + 1)); echo "ok - $1"; }
not_ok() { failed=$((failed + 1)); echo "not ok - $1"; [ $# -lt 2 ] || echo "#   $2"; }

tmp=$(mktemp -d /tmp/zuradidi-signing.XXXXXX)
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

if setup=$(ZURADIDI_BUILD_ROOT=$out "$root/tools/build-installer.sh" -DZURADIDI_TESTS=OFF \
  "-DZURADIDI_SIGN_COMMAND=$tmp/sign.sh %1" 2>"$tmp/build.log" | tail -1) && [ -s "$setup" ]; then
  ok "build-installer.sh builds a signed installer"
else
  not_ok "build-installer.sh builds a signed installer" "$(tail -5 "$tmp/build.log")"
  echo "$passed passed, $failed failed"
  exit 1
fi
verify "x64 DLL" "$out/windows-x64/plugins/zuradidi.dll"
verify "x86 DLL" "$out/windows-x86/plugins/zuradidi.dll"
verify "installer" "$setup"

if "$root/tools/wine-prefix.sh" "$WINEPREFIX" && timeout 300 wine "$setup" /S /CurrentUser </dev/null >/dev/null 2>&1 &&
  timeout 300 wineserver -w; then
  ok "signed installer installs under Wine"
else
  not_ok "signed installer installs under Wine"
fi
uninstaller=$(find "$WINEPREFIX/drive_c/users" -path '*/Launcher Plugin/uninstall.exe' | head -1)
if [ -n "$uninstaller" ]; then
  verify "uninstaller" "$uninstaller"
else
  not_ok "uninstaller found after the install"
fi

if [ -n "$unsigned" ]; then
  if osslsigncode verify -CAfile "$tmp/cert.pem" -in "$unsigned" >/dev/null 2>&1; then
    not_ok "a build without ZURADIDI_SIGN_COMMAND is unsigned" "$unsigned verifies"
  else
    ok "a build without ZURADIDI_SIGN_COMMAND is unsigned"
  fi
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
