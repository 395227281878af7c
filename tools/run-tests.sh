#!/usr/bin/env bash
# Installs what is missing, builds every form of the module and runs every test:
# native (plain and under sanitizers), Windows x64 and x86 under Wine, the
# browser engine, the installer. Exits non-zero when anything fails.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

"$root/tools/install-deps.sh"

export WINEPREFIX=${ZURADIDI_WINEPREFIX:-$root/build/wineprefix}
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT

failed=()
stage() {
  local name=$1
  shift
  echo "==== $name"
  local start=$SECONDS
  if "$@"; then
    echo "==== $name: ok ($((SECONDS - start)) s)"
  else
    echo "==== $name: FAILED ($((SECONDS - start)) s)"
    failed+=("$name")
  fi
}

build() {
  cmake --preset "$1" >/dev/null && cmake --build --preset "$1"
}

test_preset() {
  ctest --preset "$1" "${@:2}"
}

stage "build linux" build linux
stage "build linux-asan" build linux-asan
stage "build windows-x64" build windows-x64
stage "build windows-x86" build windows-x86
stage "build linux-tsan" build linux-tsan
stage "build fuzz" build fuzz
stage "windows imports" "$root/tools/check-imports.sh"
stage "wine prefix" "$root/tools/wine-prefix.sh" "$WINEPREFIX"

stage "tests linux" test_preset linux
# Reports only: its script exits 0 whatever the figures.
stage "benchmark QtWebKit" tests/e2e/bench/run-bench.sh build/linux
stage "tests linux-asan" test_preset linux-asan
stage "valgrind linux" valgrind -q --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite,indirect \
  build/linux/bin/zuradidi_tests --gtest_brief=1
# A filter that matched nothing would pass: the one test must have run.
stage "tsan registry" bash -c 'out=$(TSAN_OPTIONS=halt_on_error=1 build/linux-tsan/bin/zuradidi_tests --gtest_brief=1 \
  --gtest_filter=InstanceRegistry.ThreadsAddingFindingAndRemovingAtOnceKeepItConsistent 2>&1); rc=$?
  echo "$out"; [ $rc -eq 0 ] && grep -q "PASSED  \] 1 test\." <<<"$out"'
stage "fuzz" tests/fuzz/run_fuzzer.sh build/fuzz/bin/module_fuzzer 60
stage "tests windows-x64" test_preset windows-x64
stage "tests windows-x86" test_preset windows-x86
stage "installer" tests/installer/test_installer.sh build/windows-x64/plugins/zuradidi.dll \
  build/windows-x86/plugins/zuradidi.dll build/installer

if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED stages: ${failed[*]}"
  exit 1
fi
echo "all stages passed"
