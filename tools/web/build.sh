#!/usr/bin/env bash
# Builds the page helper from its ES module sources (web/src) into the npm
# package's folder: the ES module, the CommonJS module and the classic script
# (global TovaskLauncher), the fake as ES and CommonJS modules, beside the
# declarations, package.json, README and licence from web/.
#
#   build.sh OUT     writes OUT/package (what npm pack packs, and what pages load)
#
# esbuild comes from the npm registry at a pinned version, once, into OUT/tools.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
[ $# -eq 1 ] || { echo "usage: tools/web/build.sh OUT" >&2; exit 2; }
out=$(mkdir -p "$1" && cd "$1" && pwd)
esbuild_version=0.24.2

tools=$out/tools
if [ "$(cat "$tools/pins" 2>/dev/null)" != "esbuild@$esbuild_version" ]; then
  rm -rf "$tools"
  mkdir -p "$tools"
  printf '{"private":true,"devDependencies":{"esbuild":"%s"}}\n' "$esbuild_version" >"$tools/package.json"
  (cd "$tools" && npm install --cache "$out/npm-cache" --no-audit --no-fund --loglevel=error)
  echo "esbuild@$esbuild_version" >"$tools/pins"
fi

package=$out/package
staging=$out/package.new
rm -rf "$staging"
mkdir -p "$staging"
cp "$root"/web/package.json "$root"/web/README.md "$root"/web/LICENSE "$root"/web/*.d.ts "$root"/web/*.d.mts \
  "$root"/web/*.d.cts "$staging/"

# ES5 plus Promise: the engines that still load plug-ins run it as written.
esbuild=("$tools/node_modules/.bin/esbuild" --bundle --target=es5 --log-level=warning --charset=utf8)
src=$root/web/src
banner="/* Tovask launcher page helper, built from web/src; see docs/page-developers-guide.md. */"
"${esbuild[@]}" "$src/index.js" --format=esm --banner:js="$banner" --outfile="$staging/tovask-launcher.mjs"
"${esbuild[@]}" "$src/index.js" --format=cjs --banner:js="$banner" --outfile="$staging/tovask-launcher.cjs"
"${esbuild[@]}" "$src/global.js" --format=iife --banner:js="$banner" --outfile="$staging/tovask-launcher.js"
# The fake takes the helper's own error class from the package, never a copy of it.
"${esbuild[@]}" "$src/fake.js" --format=esm --external:@tovask/launcher --outfile="$staging/tovask-launcher-fake.mjs"
"${esbuild[@]}" "$src/fake.js" --format=cjs --external:@tovask/launcher --outfile="$staging/tovask-launcher-fake.cjs"

rm -rf "$package"
mv "$staging" "$package"
echo "build.sh: the page helper is in $package"
