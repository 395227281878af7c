#!/usr/bin/env bash
# A source tarball made by `git archive` has no git: tools/source-files.sh,
# which the format and reproducible stages list the sources with, must list
# the same files there as git does here, and nothing from build/ or
# node_modules/. The tree exported is the checkout's, uncommitted changes to tracked
# files included. Exits 77 (skipped) outside a git checkout.
#
# Usage: tests/release/test_source_tarball.sh
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
if ! command -v git >/dev/null || [ "$(git rev-parse --show-toplevel 2>/dev/null)" != "$root" ]; then
  echo "not a git checkout: skipped"
  exit 77
fi

passed=0
failed=0
ok() { passed=$((passed + 1)); echo "ok - $1"; }
not_ok() { failed=$((failed + 1)); echo "not ok - $1"; [ $# -lt 2 ] || echo "#   $2"; }

tmp=$(mktemp -d /tmp/zuradidi-tarball.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
commit=$(git stash create)
commit=${commit:-HEAD}
git archive --format=tar "$commit" | tar -x -C "$tmp" || { echo "git archive failed" >&2; exit 2; }
# What a build and an editor leave behind in an unpacked tarball.
mkdir -p "$tmp/build/windows-x64" "$tmp/web/node_modules/x"
touch "$tmp/build/windows-x64/stale.cpp" "$tmp/web/node_modules/x/index.h"

# same DESCRIPTION EXPECTED_LIST ACTUAL_LIST (one name a line)
same() {
  if [ "$2" = "$3" ]; then
    ok "$1 ($(wc -l <<<"$2") files)"
  else
    not_ok "$1" "$(diff <(echo "$2") <(echo "$3") | head -5 | tr '\n' ' ')"
  fi
}
sorted() { tr '\0' '\n' | LC_ALL=C sort; }

tracked=$(git ls-tree -r -z --name-only "$commit" | sorted)
same "without git, every file of the tree is listed" "$tracked" "$("$tmp/tools/source-files.sh" | sorted)"
same "without git, the C++ files the format stage checks" "$(grep -E '\.(cpp|h)$' <<<"$tracked")" \
  "$("$tmp/tools/source-files.sh" '*.cpp' '*.h' | sorted)"
untracked=$(git ls-files -z --others --exclude-standard | sorted)
same "in the checkout, the same C++ files, new ones not yet added aside" "$(grep -E '\.(cpp|h)$' <<<"$tracked")" \
  "$("$root/tools/source-files.sh" '*.cpp' '*.h' | sorted | LC_ALL=C comm -23 - <(echo "$untracked"))"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
