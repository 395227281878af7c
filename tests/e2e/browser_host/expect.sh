#!/usr/bin/env bash
# Runs a command and checks its exit status, its stdout and an optional PNG it writes.
#   expect.sh --status N [--line TEXT]... [--png FILE] -- COMMAND [ARGS...]
# --line TEXT: stdout must contain a line exactly equal to TEXT.
set -uo pipefail

want_status=
lines=()
png=
while [ $# -gt 0 ]; do
  case $1 in
    --status) want_status=$2; shift 2 ;;
    --line) lines+=("$2"); shift 2 ;;
    --png) png=$2; shift 2 ;;
    --) shift; break ;;
    *) echo "expect.sh: unknown option $1" >&2; exit 99 ;;
  esac
done
if [ -z "$want_status" ] || [ $# -eq 0 ]; then
  echo "usage: expect.sh --status N [--line TEXT]... [--png FILE] -- COMMAND..." >&2
  exit 99
fi

out=$(mktemp)
trap 'rm -f "$out"' EXIT
[ -n "$png" ] && rm -f "$png"

"$@" >"$out"
status=$?
cat "$out"

failed=0
if [ "$status" != "$want_status" ]; then
  echo "expect.sh: exit status $status, wanted $want_status" >&2
  failed=1
fi
for line in "${lines[@]}"; do
  if ! grep -qxF -- "$line" "$out"; then
    echo "expect.sh: no stdout line '$line'" >&2
    failed=1
  fi
done
if [ -n "$png" ]; then
  # The eight-byte PNG signature, so an empty or truncated file does not pass.
  if [ ! -s "$png" ] || [ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" != "89504e470d0a1a0a" ]; then
    echo "expect.sh: $png is not a PNG file" >&2
    failed=1
  fi
fi
exit "$failed"
