#!/usr/bin/env bash
# Runs the module fuzzer for a bounded time on a copy of the seed corpus, so that
# the repository's corpus never grows. An input that breaks a check is kept in
# build/fuzz/artifacts/ and the run fails.
# Usage: tests/fuzz/run_fuzzer.sh FUZZER [SECONDS [CORPUS]]   (default corpus: tests/fuzz/corpus)
set -euo pipefail
fuzzer=$(realpath "$1")
seconds=${2:-60}
here=$(cd "$(dirname "$0")" && pwd)
corpus=${3:-$here/corpus}
artifacts=$(dirname "$(dirname "$fuzzer")")/artifacts
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus" "$artifacts"
cp "$corpus"/* "$work/corpus/"
# The whole log only on failure; on success its last lines carry the totals.
if "$fuzzer" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 -artifact_prefix="$artifacts/" \
  "$work/corpus" >"$work/log" 2>&1; then
  grep -E '^(Done|stat::number_of_executed_units|stat::average_exec_per_sec|stat::new_units_added)|DONE' "$work/log" || true
  echo "corpus: $(ls "$work/corpus" | wc -l) inputs"
else
  tail -n 60 "$work/log"
  exit 1
fi
