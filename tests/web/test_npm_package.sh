#!/usr/bin/env bash
# The page helper as an npm package, as a page developer's project gets it:
# npm pack of web/, installed from the tarball into a fresh project
# (npm-app/), type-checked under --strict with moduleResolution node16 and
# bundler, its fake run under node, and bundled with esbuild into a page that
# runs in QtWebKit against the plug-in and the reference launcher.
#
#   test_npm_package.sh WORK --browser-host BIN --plugin-dir DIR --launcher SO --regsvr BIN
#
# TypeScript and esbuild come from the npm registry at pinned versions, once,
# into WORK/tools (kept between runs); nothing is installed globally.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$1
shift
while [ $# -gt 0 ]; do
  case $1 in
    --browser-host) browser_host=$2 ;;
    --plugin-dir) plugin_dir=$2 ;;
    --launcher) launcher=$2 ;;
    --regsvr) regsvr=$2 ;;
    *) echo "test_npm_package.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift 2
done
typescript=5.6.3
esbuild=0.24.2
npm_flags=(--cache "$work/npm-cache" --no-audit --no-fund --loglevel=error)

mkdir -p "$work"
tools=$work/tools
pins="typescript@$typescript esbuild@$esbuild"
if [ "$(cat "$tools/pins" 2>/dev/null)" != "$pins" ]; then
  rm -rf "$tools"
  mkdir -p "$tools"
  printf '{"private":true,"devDependencies":{"typescript":"%s","esbuild":"%s"}}\n' "$typescript" "$esbuild" \
    >"$tools/package.json"
  (cd "$tools" && npm install "${npm_flags[@]}")
  echo "$pins" >"$tools/pins"
fi

run=$work/run
rm -rf "$run"
mkdir -p "$run"
tarball=$(cd "$root/web" && npm pack --pack-destination "$run" "${npm_flags[@]}" | tail -n 1)
echo "test_npm_package.sh: packed $tarball"
listed=$(tar -tzf "$run/$tarball" | sort | tr '\n' ' ')
wanted="package/LICENSE package/README.md package/package.json package/tovask-launcher-fake.d.mts \
package/tovask-launcher-fake.mjs package/tovask-launcher-global.d.ts package/tovask-launcher-object.d.ts \
package/tovask-launcher.d.mts package/tovask-launcher.d.ts package/tovask-launcher.js package/tovask-launcher.mjs "
if [ "$listed" != "$wanted" ]; then
  echo "test_npm_package.sh: the tarball holds: $listed"
  echo "test_npm_package.sh: wanted:           $wanted"
  exit 1
fi

app=$run/app
cp -r "$here/npm-app" "$app"
(cd "$app" && npm install "$run/$tarball" "${npm_flags[@]}")

for resolution in node16 bundler; do
  echo "test_npm_package.sh: tsc --strict, moduleResolution $resolution"
  (cd "$app" && "$tools/node_modules/.bin/tsc" -p "tsconfig.$resolution.json")
done

echo "test_npm_package.sh: the fake, imported by the package's name under node"
(cd "$app" && node --input-type=module -e '
import { createFake } from "@tovask/launcher/fake";
import { TovaskLauncherError } from "@tovask/launcher";
const fake = createFake();
fake.fail("Update", "launcher-failed", -2147467259);
const launcher = await fake.open({});
const error = await launcher.Update().catch((e) => e);
if (!(error instanceof TovaskLauncherError) || error.statusHex !== "0x80004005") throw new Error("fake: " + error);
launcher.close();
if (fake.openCount !== 0) throw new Error("fake: a launcher left open");
console.log("fake: ok");
')

site=$run/site
mkdir -p "$site"
cp "$app/page.html" "$site/"
# QtWebKit's engine: ES2015 without async functions.
(cd "$app" && "$tools/node_modules/.bin/esbuild" src/page.ts --bundle --format=iife --target=es2015 \
  --log-level=warning --outfile="$site/bundle.js")

export COMSTANDIN_REGISTRY=$run/registry
mkdir -m 700 "$COMSTANDIN_REGISTRY"
"$regsvr" /s "$launcher"
BROWSER_HOST=$browser_host "$root/tools/browser_host/run-page.sh" "$site/page.html" \
  https://www.tovask.com/page.html --plugin-dir "$plugin_dir" --timeout 30
echo "test_npm_package.sh: passed"
