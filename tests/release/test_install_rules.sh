#!/usr/bin/env bash
# `cmake --install` of a configured build puts exactly the shipped files where
# a packager expects them, and nothing else (no tests, no reference launcher, no
# GoogleTest, no import library): the module, the native host and its
# manifests (Linux: in the browsers' folders, naming the installed host).
#
# Usage: tests/release/test_install_rules.sh BUILD_DIR
set -u
build=${1:?usage: test_install_rules.sh BUILD_DIR}
tmp=$(mktemp -d /tmp/zuradidi-install.XXXXXX)
trap 'rm -rf "$tmp"' EXIT

setting() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
# The extension identity as the configure worked it out (empty settings are derived).
identity() { sed -n "s/^$1=//p" "$build/release-identity.txt"; }
plugindir=$(setting ZURADIDI_INSTALL_PLUGINDIR)
hostdir=$(setting ZURADIDI_INSTALL_HOSTDIR)
name=$(identity ZURADIDI_NATIVE_HOST_NAME)
[ -n "$name" ] || { echo "not ok - $build/release-identity.txt names the host"; exit 1; }
if grep -q '^CMAKE_SYSTEM_NAME:.*=Windows' "$build/CMakeCache.txt" ||
  [ -f "$build/plugins/zuradidi.dll" ]; then
  module=zuradidi.dll
  host=tovask-launcher-host.exe
  manifests=("$hostdir/$name.chromium.json" "$hostdir/$name.firefox.json")
  chromium_manifests=("$hostdir/$name.chromium.json")
  firefox_manifest=$hostdir/$name.firefox.json
  manifest_path=$host
else
  module=zuradidi.so
  host=tovask-launcher-host
  chromium_manifests=("$(setting ZURADIDI_INSTALL_CHROMIUM_HOSTS_DIR)/$name.json"
    "$(setting ZURADIDI_INSTALL_CHROME_HOSTS_DIR)/$name.json")
  firefox_manifest=$(setting ZURADIDI_INSTALL_FIREFOX_HOSTS_DIR)/$name.json
  manifests=("${chromium_manifests[@]}" "$firefox_manifest")
  manifest_path=$tmp/prefix/$hostdir/$host
fi

status=0
if ! cmake --install "$build" --prefix "$tmp/prefix" >"$tmp/install.log" 2>&1; then
  echo "not ok - cmake --install"
  cat "$tmp/install.log"
  exit 1
fi
got=$(cd "$tmp/prefix" && find . -type f | sort)
want=$(printf './%s\n' "$plugindir/$module" "$hostdir/$host" "${manifests[@]}" | sort)
if [ "$got" = "$want" ]; then
  echo "ok - cmake --install installs only $(tr '\n' ' ' <<<"$want")"
else
  echo "not ok - cmake --install installs only $(tr '\n' ' ' <<<"$want")"
  echo "#   got: $(tr '\n' ' ' <<<"$got")"
  status=1
fi
for pair in "plugins/$module:$plugindir/$module" "host/$host:$hostdir/$host"; do
  if cmp -s "$build/${pair%%:*}" "$tmp/prefix/${pair#*:}"; then
    echo "ok - the installed ${pair#*:} is the built one"
  else
    echo "not ok - the installed ${pair#*:} is the built one"
    status=1
  fi
done

# Each manifest names the host, the installed program and who may start it.
check_manifest() {
  local file=$1 allowed_key=$2 allowed=$3
  if /usr/bin/python3 - "$tmp/prefix/$file" "$name" "$manifest_path" "$allowed_key" "$allowed" <<'PY'; then
import json, sys
path, name, program, key, allowed = sys.argv[1:]
m = json.load(open(path, encoding="utf-8"))
want = {"name": name, "description": m.get("description"), "path": program, "type": "stdio", key: json.loads(allowed)}
sys.exit(0 if m == want and isinstance(m["description"], str) else (print("#   got", m), 1)[1])
PY
    echo "ok - $file names $manifest_path for $allowed"
  else
    echo "not ok - $file names $manifest_path for $allowed"
    status=1
  fi
}
origins=$(identity ZURADIDI_CHROMIUM_EXTENSION_IDS | tr ' ' '\n' | sed 's|.*|"chrome-extension://&/"|' | paste -sd,)
for file in "${chromium_manifests[@]}"; do check_manifest "$file" allowed_origins "[$origins]"; done
check_manifest "$firefox_manifest" allowed_extensions "[\"$(identity ZURADIDI_FIREFOX_EXTENSION_ID)\"]"
exit $status
