#!/usr/bin/env bash
# Runs one page in browser_host on a private virtual X server.
#   run-page.sh PAGE BASEURL [extra browser_host args, e.g. --plugin-dir DIR]
# The exit status is browser_host's: 0 pass, 1 fail, 2 timeout, 3 load failure, 4 usage.
# BROWSER_HOST may name the binary; otherwise it is looked for next to a build.
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 PAGE BASEURL [browser_host args...]" >&2
  exit 4
fi
page=$1
base_url=$2
shift 2

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
host=${BROWSER_HOST:-}
if [ -z "$host" ]; then
  for candidate in "$here/../../build/linux/bin/browser_host" "$PWD/bin/browser_host"; do
    if [ -x "$candidate" ]; then host=$candidate; break; fi
  done
fi
if [ -z "$host" ] || [ ! -x "$host" ]; then
  echo "run-page.sh: browser_host not found; set BROWSER_HOST" >&2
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
