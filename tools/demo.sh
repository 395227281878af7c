#!/usr/bin/env bash
# Main job: shows the plug-in working in a real browser engine. Installs what is
# missing, builds the linux preset, registers the reference launcher in a private
# registry folder and runs tools/demo/demo.html in QtWebKit on a product host.
# Prints the table of the six calls and what reached the launcher, and saves
# build/demo/demo.png. Exit status: 0 when the page's verdict is PASS.
#   DEMO_URL=https://tovask.com.attacker.net/demo.html tools/demo.sh   # a refused host
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
url=${DEMO_URL:-https://www.tovask.com/demo.html}
out=$root/build/demo

"$root/tools/install-deps.sh"
cmake --preset linux >/dev/null
cmake --build --preset linux

mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A private registration, so the demo never touches the user's own.
export COMSTANDIN_REGISTRY=$work/registry
mkdir -m 700 "$COMSTANDIN_REGISTRY"
build/linux/launcher/regsvr /s build/linux/launcher/tovask_launcher.so
export TOVASK_LAUNCHER_LOG=$out/launcher.log
rm -f "$TOVASK_LAUNCHER_LOG" "$out/demo.png"

echo "==== demo page $url"
status=0
tools/browser_host/run-page.sh tools/demo/demo.html "$url" --plugin-dir build/linux/plugins \
  --screenshot "$out/demo.png" --size 1280x780 --timeout 60 || status=$?

echo "==== what reached the launcher ($TOVASK_LAUNCHER_LOG)"
if [ -s "$TOVASK_LAUNCHER_LOG" ]; then sed 's/^/  /' "$TOVASK_LAUNCHER_LOG"; else echo "  nothing"; fi
echo "==== screenshot: $out/demo.png"
case $status in
  0) echo "==== demo: PASS" ;;
  1) echo "==== demo: FAIL (the page's verdict)" ;;
  *) echo "==== demo: FAIL (browser_host exit status $status)" ;;
esac
exit "$status"
