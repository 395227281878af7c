#!/usr/bin/env bash
# Runs one page in a browser and turns its verdict into the exit status.
#   run-page.sh [--browser qtwebkit|chromium|firefox] [--build DIR] PAGE BASEURL [options...]
# qtwebkit (the default): browser_host on a private virtual X server, with the
#   plug-ins of --plugin-dir DIR; BROWSER_HOST may name the binary, else the
#   build's bin/browser_host.
# chromium, firefox: headless, with the build's extension and native host in a
#   fresh profile, the page's folder served over https (tools/page_runner).
# --build DIR: the build holding the plug-in, host and extension (default build/linux).
# The exit status: 0 pass, 1 fail, 2 timeout, 3 load failure, 4 usage.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
browser=qtwebkit
build=
rest=()
while [ $# -gt 0 ]; do
  case $1 in
    --browser) [ $# -ge 2 ] || { echo "run-page.sh: --browser needs a value" >&2; exit 4; }; browser=$2; shift 2 ;;
    --browser=*) browser=${1#*=}; shift ;;
    --build) [ $# -ge 2 ] || { echo "run-page.sh: --build needs a value" >&2; exit 4; }; build=$2; shift 2 ;;
    --build=*) build=${1#*=}; shift ;;
    *) rest+=("$1"); shift ;;
  esac
done
set -- "${rest[@]+"${rest[@]}"}"
if [ $# -lt 2 ]; then
  echo "usage: $0 [--browser qtwebkit|chromium|firefox] [--build DIR] PAGE BASEURL [options...]" >&2
  exit 4
fi

case $browser in
  chromium | firefox)
    exec /usr/bin/python3 "$here/../page_runner/run_page.py" --browser "$browser" \
      --build "${build:-$here/../../build/linux}" "$@"
    ;;
  qtwebkit) ;;
  *) echo "run-page.sh: no browser '$browser' (qtwebkit, chromium or firefox)" >&2; exit 4 ;;
esac

page=$1
base_url=$2
shift 2

host=${BROWSER_HOST:-}
if [ -z "$host" ]; then
  candidates=("$here/../../build/linux/bin/browser_host" "$PWD/bin/browser_host")
  [ -z "$build" ] || candidates=("$build/bin/browser_host")
  for candidate in "${candidates[@]}"; do
    if [ -x "$candidate" ]; then host=$candidate; break; fi
  done
fi
if [ -z "$host" ] || [ ! -x "$host" ]; then
  echo "run-page.sh: browser_host not found; set BROWSER_HOST or --build" >&2
  exit 4
fi

# Plug-ins need a real X connection: the offscreen platform crashes once one starts.
export QT_QPA_PLATFORM=xcb
# Without it Qt warns on every run; a private folder keeps runs independent.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  XDG_RUNTIME_DIR=$(mktemp -d)
  export XDG_RUNTIME_DIR
  trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
fi

status=0
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$host" --page "$page" --base-url "$base_url" "$@" || status=$?
exit "$status"
