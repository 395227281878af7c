#!/usr/bin/env bash
# Prints the source tree's files, NUL-terminated, relative to the tree:
#   tools/source-files.sh [PATTERN...]     e.g. tools/source-files.sh '*.cpp' '*.h'
# In a git checkout, what git would commit (tracked, and new files not
# ignored); in a tree without git (a source tarball made by `git archive`),
# every file outside build/, node_modules/ and __pycache__/. PATTERNs match
# file names in any folder.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

# A tarball unpacked inside some other checkout must not list that one's files.
if command -v git >/dev/null && [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$root" ]; then
  # A tracked file deleted but not yet committed is no longer part of the tree.
  git ls-files -z --cached --others --exclude-standard -- "$@" |
    while IFS= read -r -d '' file; do
      [ -e "$file" ] && printf '%s\0' "$file"
    done
  exit 0
fi

names=()
for pattern in "$@"; do
  names+=(${names[0]+-o} -name "$pattern")
done
find . \( -path ./build -o -name node_modules -o -name __pycache__ -o -name .git \) -prune \
  -o -type f \
  ${names[0]+\( "${names[@]}" \)} -printf '%P\0' | sort -z
