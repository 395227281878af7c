#!/usr/bin/env bash
# Call-rate benchmark in QtWebKit: bench.html against the reference launcher,
# with the launcher's log off so that its own cost stays small. Prints the rates
# and their ratios to calling the object itself; reports only, always exits 0.
#   run-bench.sh [BUILD_DIR]    (default build/linux)
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../../.." && pwd)
build=$(cd "${1:-$root/build/linux}" && pwd) || { echo "benchmark: no build folder; no figures"; exit 0; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Nothing from the caller may steer the launcher; a private registration.
for name in $(env | sed -n 's/^\(TOVASK_LAUNCHER_[A-Z_]*\)=.*/\1/p'); do unset "$name"; done
export COMSTANDIN_REGISTRY=$work/registry
mkdir -m 700 "$COMSTANDIN_REGISTRY"
if ! "$build/launcher/regsvr" /s "$build/launcher/tovask_launcher.so"; then
  echo "benchmark: could not register the reference launcher; no figures"
  exit 0
fi

status=0
# A small fixed environment: the launcher reads its settings from it on every
# call, so a long one from the caller's shell would be measured as the call's cost.
env -i PATH="$PATH" HOME="$HOME" COMSTANDIN_REGISTRY="$COMSTANDIN_REGISTRY" \
  BROWSER_HOST=$build/bin/browser_host "$root/tools/browser_host/run-page.sh" "$here/bench.html" \
  https://www.tovask.com/bench.html --plugin-dir "$build/plugins" --timeout 120 || status=$?
[ "$status" -eq 0 ] || echo "benchmark: the page did not finish (browser_host exit status $status); no figures"
exit 0
