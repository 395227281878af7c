#!/usr/bin/env bash
# Main job: shows the launcher reached from a page in real browser engines, by
# both routes. Installs what is missing, builds the linux preset, registers the
# reference launcher in a private registry folder and runs tools/demo/demo.html
# (through the page helper) on a product host twice: in QtWebKit with the
# plug-in, and in headless Chromium with the extension and the native host.
# Prints the table of the six calls of each and what reached the launcher, and
# saves build/demo/demo.png (plug-in) and build/demo/demo-extension.png.
# Exit status: 0 when both pages' verdicts are PASS.
#   DEMO_URL=https://tovask.com.attacker.net/demo.html tools/demo.sh   # a refused host
set -euo pipefail

usage() {
  cat <<'USAGE'
usage: tools/demo.sh [--help]
Builds the linux preset (installing what is missing first), registers the reference launcher in a
private registry folder, and runs tools/demo/demo.html through the page helper twice: in QtWebKit
with the plug-in, and in headless Chromium with the extension and its native host. Prints each
page's table of the six calls and what reached the launcher; saves build/demo/demo.png and
build/demo/demo-extension.png. Exit status 0 when both pages pass.
Environment:
  DEMO_URL   the page's address (default https://www.tovask.com/demo.html); a host that is not
             served, e.g. https://tovask.com.attacker.net/demo.html, shows the refusal
--help prints this and builds nothing.
USAGE
}
for arg in "$@"; do
  case $arg in
    -h | --help) usage; exit 0 ;;
    *) echo "demo.sh: unknown argument $arg" >&2; usage >&2; exit 2 ;;
  esac
done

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
rm -f "$TOVASK_LAUNCHER_LOG" "$out/demo.png" "$out/demo-extension.png"
# The page beside the helper it loads.
mkdir "$work/site"
cp tools/demo/demo.html build/linux/web/package/tovask-launcher.js "$work/site/"

verdict() {
  case $1 in
    0) echo "PASS" ;;
    1) echo "FAIL (the page's verdict)" ;;
    *) echo "FAIL (run-page.sh exit status $1)" ;;
  esac
}

echo "==== demo page $url, QtWebKit with the plug-in"
plugin_status=0
tools/browser_host/run-page.sh "$work/site/demo.html" "$url" --plugin-dir build/linux/plugins \
  --screenshot "$out/demo.png" --size 1280x780 --timeout 60 || plugin_status=$?

echo "==== demo page $url, headless Chromium with the extension"
extension_status=0
tools/browser_host/run-page.sh --browser chromium --build build/linux "$work/site/demo.html" "$url" \
  --screenshot "$out/demo-extension.png" --size 1280x780 --timeout 60 || extension_status=$?

echo "==== what reached the launcher ($TOVASK_LAUNCHER_LOG)"
if [ -s "$TOVASK_LAUNCHER_LOG" ]; then sed 's/^/  /' "$TOVASK_LAUNCHER_LOG"; else echo "  nothing"; fi
echo "==== screenshots: $out/demo.png (plug-in), $out/demo-extension.png (extension)"
echo "==== demo through the plug-in: $(verdict "$plugin_status")"
echo "==== demo through the extension: $(verdict "$extension_status")"
[ "$plugin_status" -eq 0 ] && [ "$extension_status" -eq 0 ]
