#!/usr/bin/env bash
# The Firefox package through Mozilla's own add-on linter, as the add-on store
# runs it on an upload: no errors allowed; warnings and notices are shown.
#   lint_firefox_package.sh WORK XPI
# The linter comes from the npm registry at a pinned version, once, into
# WORK/tools (kept between runs); nothing is installed globally.
set -euo pipefail
work=$1
xpi=$2
linter=10.16.0
npm_flags=(--cache "$work/npm-cache" --no-audit --no-fund --loglevel=error)

mkdir -p "$work"
tools=$work/tools
if [ "$(cat "$tools/pins" 2>/dev/null)" != "addons-linter@$linter" ]; then
  rm -rf "$tools"
  mkdir -p "$tools"
  printf '{"private":true,"devDependencies":{"addons-linter":"%s"}}\n' "$linter" >"$tools/package.json"
  (cd "$tools" && npm install "${npm_flags[@]}")
  echo "addons-linter@$linter" >"$tools/pins"
fi

report=$work/report.json
status=0
"$tools/node_modules/.bin/addons-linter" --output json --boring "$xpi" >"$report" || status=$?
# The linter's own exit status is 1 on errors; read the report to say which.
node - "$report" "$status" <<'JS'
const [report, status] = process.argv.slice(2);
let result;
try {
  result = JSON.parse(require("fs").readFileSync(report, "utf8"));
} catch (e) {
  console.log("lint_firefox_package.sh: no report from the linter (exit status " + status + "): " + e.message);
  process.exit(1);
}
for (const kind of ["errors", "warnings", "notices"]) {
  for (const m of result[kind] || []) {
    console.log(`${kind.slice(0, -1)}: ${m.code} ${m.file || ""} ${m.message}`);
  }
}
const errors = (result.errors || []).length;
console.log(`lint_firefox_package.sh: ${errors} error(s), ${(result.warnings || []).length} warning(s)`);
process.exit(errors || status !== "0" ? 1 : 0);
JS
