#!/usr/bin/env bash
# `cmake --install` of a configured build puts exactly the shipped module where
# a packager expects it, and nothing else (no tests, no reference launcher, no
# GoogleTest, no import library).
#
# Usage: tests/release/test_install_rules.sh BUILD_DIR
set -u
build=${1:?usage: test_install_rules.sh BUILD_DIR}
tmp=$(mktemp -d /tmp/zuradidi-install.XXXXXX)
trap 'rm -rf "$tmp"' EXIT

plugindir=$(sed -n 's/^ZURADIDI_INSTALL_PLUGINDIR:[A-Z]*=//p' "$build/CMakeCache.txt")
if grep -q '^CMAKE_SYSTEM_NAME:.*=Windows' "$build/CMakeCache.txt" ||
  [ -f "$build/plugins/zuradidi.dll" ]; then
  module=zuradidi.dll
else
  module=zuradidi.so
fi

status=0
if ! cmake --install "$build" --prefix "$tmp/prefix" >"$tmp/install.log" 2>&1; then
  echo "not ok - cmake --install"
  cat "$tmp/install.log"
  exit 1
fi
got=$(cd "$tmp/prefix" && find . -type f | sort)
want="./$plugindir/$module"
if [ "$got" = "$want" ]; then
  echo "ok - cmake --install installs only $want"
else
  echo "not ok - cmake --install installs only $want"
  echo "#   got: $(tr '\n' ' ' <<<"$got")"
  status=1
fi
if cmp -s "$build/plugins/$module" "$tmp/prefix/$plugindir/$module"; then
  echo "ok - the installed module is the built one"
else
  echo "not ok - the installed module is the built one"
  status=1
fi
exit $status
