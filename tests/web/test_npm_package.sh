#!/usr/bin/env bash
# The page helper as an npm package, as a page developer's project gets it:
# npm pack of the built package (tools/web/build.sh), checked by publint and
# by arethetypeswrong (node16 ESM and CommonJS, bundler), installed from the
# tarball into a fresh ES-module project (npm-app/) and a fresh CommonJS
# project (npm-app-cjs/), each type-checked under --strict and calling open()
# through the fake under node; require, and a bundle that uses require, give
# the same exports as import; then bundled with esbuild into a page that runs
# in QtWebKit against the plug-in and the reference launcher.
#
#   test_npm_package.sh WORK --package DIR --browser-host BIN --plugin-dir DIR --launcher SO --regsvr BIN
#
# TypeScript, esbuild, publint and arethetypeswrong come from the npm registry
# at pinned versions, once, into WORK/tools (kept between runs); nothing is
# installed globally.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$1
shift
while [ $# -gt 0 ]; do
  case $1 in
    --package) package=$2 ;;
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
publint=0.3.25
attw=0.18.5
npm_flags=(--cache "$work/npm-cache" --no-audit --no-fund --loglevel=error)

mkdir -p "$work"
tools=$work/tools
pins="typescript@$typescript esbuild@$esbuild publint@$publint @arethetypeswrong/cli@$attw"
if [ "$(cat "$tools/pins" 2>/dev/null)" != "$pins" ]; then
  rm -rf "$tools"
  mkdir -p "$tools"
  printf '{"private":true,"devDependencies":{"typescript":"%s","esbuild":"%s","publint":"%s","@arethetypeswrong/cli":"%s"}}\n' \
    "$typescript" "$esbuild" "$publint" "$attw" >"$tools/package.json"
  (cd "$tools" && npm install "${npm_flags[@]}")
  echo "$pins" >"$tools/pins"
fi

run=$work/run
rm -rf "$run"
mkdir -p "$run"
tarball=$(cd "$package" && npm pack --pack-destination "$run" "${npm_flags[@]}" | tail -n 1)
echo "test_npm_package.sh: packed $tarball"
listed=$(tar -tzf "$run/$tarball" | LC_ALL=C sort | tr '\n' ' ')
wanted="package/LICENSE package/README.md package/package.json package/tovask-launcher-classic.d.ts \
package/tovask-launcher-fake.cjs package/tovask-launcher-fake.d.cts package/tovask-launcher-fake.d.mts \
package/tovask-launcher-fake.mjs package/tovask-launcher-global.d.ts package/tovask-launcher-object.d.ts package/tovask-launcher.cjs \
package/tovask-launcher.d.cts package/tovask-launcher.d.mts package/tovask-launcher.d.ts package/tovask-launcher.js \
package/tovask-launcher.mjs "
if [ "$listed" != "$wanted" ]; then
  echo "test_npm_package.sh: the tarball holds: $listed"
  echo "test_npm_package.sh: wanted:           $wanted"
  exit 1
fi

echo "test_npm_package.sh: publint"
"$tools/node_modules/.bin/publint" run --strict "$run/$tarball"
echo "test_npm_package.sh: arethetypeswrong, node16 (ESM and CommonJS) and bundler"
"$tools/node_modules/.bin/attw" --profile node16 --format table "$run/$tarball"

app=$run/app
cp -r "$here/npm-app" "$app"
(cd "$app" && npm install "$run/$tarball" "${npm_flags[@]}")
cjs=$run/app-cjs
cp -r "$here/npm-app-cjs" "$cjs"
(cd "$cjs" && npm install "$run/$tarball" "${npm_flags[@]}")

for resolution in node16 bundler; do
  echo "test_npm_package.sh: ES-module project, tsc --strict, moduleResolution $resolution"
  (cd "$app" && "$tools/node_modules/.bin/tsc" -p "tsconfig.$resolution.json")
done
echo "test_npm_package.sh: CommonJS project, tsc --strict, moduleResolution node16"
(cd "$cjs" && "$tools/node_modules/.bin/tsc" -p tsconfig.json)

# The same steps from either kind of project: open() through the fake, a
# failing call, a lost connection; the fake's errors are the helper's class.
fake_steps='
const fake = createFake();
fake.fail("Update", "launcher-failed", -2147467259);
const launcher = await fake.open({});
const error = await launcher.Update().catch((e) => e);
if (!(error instanceof TovaskLauncherError) || error.statusHex !== "0x80004005") throw new Error("fake: " + error);
fake.loseConnections();
const closed = await launcher.closed;
const lost = await launcher.HelloWorld().catch((e) => e);
if (closed.by !== "other-side" || lost.reason !== "connection-lost") throw new Error("fake: " + JSON.stringify(closed));
if (fake.openCount !== 0) throw new Error("fake: a launcher left open");
fake.installed = false;
const none = await fake.open({}).catch((e) => e);
if (none.kind !== "not-installed" || none.reason !== "no-route") throw new Error("fake: " + none);
console.log(Object.keys(helper).sort().join(" "));
'
echo "test_npm_package.sh: the ES-module project imports the package and its fake under node"
esm_names=$(cd "$app" && node --input-type=module -e '
import * as helper from "@tovask/launcher";
import { TovaskLauncherError } from "@tovask/launcher";
import { createFake } from "@tovask/launcher/fake";
'"$fake_steps")
echo "test_npm_package.sh: the CommonJS project requires them under node"
cjs_names=$(cd "$cjs" && node -e '
const helper = require("@tovask/launcher");
const { TovaskLauncherError } = require("@tovask/launcher");
const { createFake } = require("@tovask/launcher/fake");
(async () => {'"$fake_steps"'})().catch((e) => { console.error(e); process.exit(1); });')
echo "test_npm_package.sh: a bundle that uses require"
printf '%s\n' 'const helper = require("@tovask/launcher");' \
  'console.log(Object.keys(helper).filter((k) => k !== "__esModule").sort().join(" "));' \
  'if (helper.routes().plugin || helper.detect()) throw new Error("a route under node");' >"$cjs/bundled.js"
"$tools/node_modules/.bin/esbuild" "$cjs/bundled.js" --bundle --platform=node --log-level=warning \
  --outfile="$cjs/bundle.cjs"
bundle_names=$(node "$cjs/bundle.cjs")
for names in "$cjs_names" "$bundle_names"; do
  if [ "$names" != "$esm_names" ]; then
    echo "test_npm_package.sh: require gives [$names], import gives [$esm_names]"
    exit 1
  fi
done
echo "test_npm_package.sh: import, require and a bundle all give: $esm_names"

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
