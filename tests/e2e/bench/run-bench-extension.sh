#!/usr/bin/env bash
# Call-rate benchmark of the extension route in headless Chromium and Firefox:
# bench-extension.html through the page helper and the extension, once with the
# do-nothing echo host and once with tovask-launcher-host and the reference
# launcher (its log off), in the same browser, in turn, twice each. Prints each
# best rate, the ratio of the host's to the echo's (goal: at least 0.9), the time to
# open a launcher and the host's resident memory. Reports only, always exits 0.
#   run-bench-extension.sh [BUILD_DIR] [BROWSER...]   (default build/linux, chromium firefox)
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../../.." && pwd)
build=$(cd "${1:-$root/build/linux}" && pwd) || { echo "benchmark: no build folder; no figures"; exit 0; }
shift || true
browsers=("$@")
[ ${#browsers[@]} -gt 0 ] || browsers=(chromium firefox)
if [ ! -x "$build/bin/echo_host" ] || [ ! -x "$build/host/tovask-launcher-host" ] ||
  [ ! -f "$build/web/package/tovask-launcher.js" ]; then
  echo "benchmark: build echo_host, tovask_launcher_host and page_helper first; no figures"
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for name in $(env | sed -n 's/^\(TOVASK_LAUNCHER_[A-Z_]*\)=.*/\1/p'); do unset "$name"; done
export COMSTANDIN_REGISTRY=$work/registry
mkdir -m 700 "$COMSTANDIN_REGISTRY"
if ! "$build/launcher/regsvr" /s "$build/launcher/tovask_launcher.so"; then
  echo "benchmark: could not register the reference launcher; no figures"
  exit 0
fi
mkdir "$work/site"
cp "$here/bench-extension.html" "$build/web/package/tovask-launcher.js" "$work/site/"

# One run: prints "RATE OPEN_MS FIRST_CALL_MS READY_S HOST_RSS HOST_PEAK", or nothing.
run() {
  local out
  out=$("$root/tools/browser_host/run-page.sh" --browser "$1" --build "$build" "$work/site/bench-extension.html" \
    https://www.tovask.com/bench-extension.html --timeout 120 --report-host-memory "${@:2}" 2>&1) || {
    echo "$out" | tail -5 >&2
    return
  }
  local rate open first ready rss peak
  rate=$(sed -n 's/^BENCH rates .* best \([0-9]*\)$/\1/p' <<<"$out")
  read -r open first < <(sed -n 's/^BENCH open_ms \([0-9.]*\) first_call_ms \([0-9.]*\)$/\1 \2/p' <<<"$out")
  ready=$(sed -n 's/^run_page: .* ready in \([0-9.]*\) s$/\1/p' <<<"$out")
  read -r rss peak < <(sed -n 's/^run_page: host [0-9]* resident \([0-9]* kB\), peak \([0-9]* kB\)$/\1 \2/p' <<<"$out" |
    head -1 | sed 's/ kB//g')
  echo "$rate $open $first $ready ${rss:-?} ${peak:-?}"
}

printf '%-9s %-21s %9s %9s %13s %12s %13s %10s\n' browser host calls/s ratio "open() ms" "1st call ms" \
  "browser up s" "host kB"
for browser in "${browsers[@]}"; do
  # Taken in turn, twice each, and the better of each kept: a neighbour's burst
  # of work then costs both hosts alike.
  echo_rate=0 host_rate=0
  for turn in 1 2; do
    read -r rate open first ready rss peak < <(run "$browser" --host "$build/bin/echo_host")
    if [ "${rate:-0}" -gt "$echo_rate" ]; then
      echo_rate=$rate echo_open=$open echo_first=$first echo_ready=$ready echo_rss=$rss echo_peak=$peak
    fi
    read -r rate open first ready rss peak < <(run "$browser")
    if [ "${rate:-0}" -gt "$host_rate" ]; then
      host_rate=$rate host_open=$open host_first=$first host_ready=$ready host_rss=$rss host_peak=$peak
    fi
  done
  if [ "$echo_rate" -eq 0 ] || [ "$host_rate" -eq 0 ]; then
    echo "benchmark: $browser did not finish; no figures"
    continue
  fi
  ratio=$(awk -v a="$host_rate" -v b="$echo_rate" 'BEGIN { printf "%.2f", a / b }')
  met=$(awk -v r="$ratio" 'BEGIN { print (r >= 0.9 ? "met" : "not met") }')
  printf '%-9s %-21s %9s %9s %13s %12s %13s %10s\n' "$browser" "echo (do nothing)" "$echo_rate" 1.00 \
    "$echo_open" "$echo_first" "$echo_ready" "$echo_rss/$echo_peak"
  printf '%-9s %-21s %9s %9s %13s %12s %13s %10s   goal >= 0.9 %s\n' "$browser" "tovask-launcher-host" \
    "$host_rate" "$ratio" "$host_open" "$host_first" "$host_ready" "$host_rss/$host_peak" "$met"
done
echo "(host kB: resident now / peak, read from /proc once the figures were taken)"
exit 0
