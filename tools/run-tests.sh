#!/usr/bin/env bash
# Installs what is missing, builds every form of the module and runs every test:
# native (plain and under sanitizers), Windows x64 and x86 under Wine, the
# browser engine, the installer, signing, reproducibility. Exits non-zero when
# anything fails. Stage names run only those stages (--help lists them); each
# stage builds what it needs.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

# name|what it does; the order is the order of a full run.
stages=(
  "format|every C++ file is as clang-format (.clang-format) writes it"
  "linux|native build and ctest (unit, launcher, host, QtWebKit tests)"
  "browsers|the pages in headless Chromium and Firefox through the extension and the native host"
  "linux-asan|native build and ctest under AddressSanitizer and UndefinedBehaviorSanitizer"
  "windows-x64|Windows x64 build and its tests under Wine"
  "windows-x86|Windows x86 build and its tests under Wine"
  "host-bitness|the x64 and x86 hosts side by side under Wine reach a launcher of either bitness"
  "imports|the Windows DLLs import only system DLLs and export what they must"
  "install|cmake --install puts only the shipped module, native host and manifests under the prefix"
  "valgrind|unit tests under valgrind"
  "tsan|registry stress test under ThreadSanitizer"
  "allow-http|unit tests of a build with ZURADIDI_ALLOW_HTTP=ON (http product pages served too)"
  "fuzz|libFuzzer runs: 40 s of the module, 20 s of the native host's message handling"
  "installer|installer round trip under Wine, machine-wide and per user; the installed hosts answer with the launcher in either view; two domains side by side; old uninstallers; a release build"
  "packager|a packager's configure line reaches every file; DLLs, installer, uninstaller signed"
  "reproducible|two builds in different folders give identical DLLs and installers"
  "bench|call-rate benchmarks in QtWebKit and through the extension (report only)"
)

usage() {
  echo "usage: tools/run-tests.sh [STAGE...]"
  echo "Without stages runs them all, in this order:"
  local s
  for s in "${stages[@]}"; do
    printf '  %-13s %s\n' "${s%%|*}" "${s#*|}"
  done
}

names=()
for s in "${stages[@]}"; do names+=("${s%%|*}"); done
selected=()
for arg in "$@"; do
  case $arg in
    -h | --help) usage; exit 0 ;;
    *)
      if ! printf '%s\n' "${names[@]}" | grep -qxF -- "$arg"; then
        echo "run-tests.sh: no stage '$arg'" >&2
        usage >&2
        exit 2
      fi
      selected+=("$arg")
      ;;
  esac
done
[ ${#selected[@]} -gt 0 ] || selected=("${names[@]}")

"$root/tools/install-deps.sh"

export WINEPREFIX=${ZURADIDI_WINEPREFIX:-$root/build/wineprefix}
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# While a stage runs, a line every minute tells a waiting person which one is
# working; the stage's own output and exit code pass through untouched. The
# sleep gets no terminal and no pipe, so a stopped heartbeat holds up nothing.
heartbeat_pid=
heartbeat_start() {
  local name=$1 start=$SECONDS
  (while sleep 60 </dev/null >/dev/null 2>&1; do echo "==== $name still running ($((SECONDS - start)) s)"; done) &
  heartbeat_pid=$!
}
heartbeat_stop() {
  [ -n "$heartbeat_pid" ] || return 0
  kill "$heartbeat_pid" 2>/dev/null || true
  wait "$heartbeat_pid" 2>/dev/null || true
  heartbeat_pid=
}
trap 'heartbeat_stop; wineserver -k >/dev/null 2>&1 || true' EXIT

build() {
  cmake --preset "$1" >/dev/null && cmake --build --preset "$1"
}

# A fresh prefix once per run, made by the first stage that needs one.
wine_prefix_made=
wine_prefix() {
  [ -n "$wine_prefix_made" ] && return 0
  "$root/tools/wine-prefix.sh" "$WINEPREFIX" && wine_prefix_made=1
}

# tools/source-files.sh lists what git tracks, or the file tree in a source tarball.
stage_format() { tools/source-files.sh '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror --style=file; }
stage_linux() { build linux && ctest --preset linux -LE browser; }
stage_browsers() { build linux && ctest --preset linux -L browser -j2; }
stage_linux-asan() { build linux-asan && ctest --preset linux-asan; }
stage_windows-x64() { build windows-x64 && wine_prefix && ctest --preset windows-x64; }
stage_windows-x86() { build windows-x86 && wine_prefix && ctest --preset windows-x86; }
stage_host-bitness() {
  build windows-x64 && build windows-x86 && wine_prefix &&
    python3 tests/host/host_bitness_test.py wine build/windows-x64 build/windows-x86
}
stage_imports() { build windows-x64 && build windows-x86 && tools/check-dll-imports.sh; }
stage_install() { build linux && tests/release/test_install_rules.sh build/linux; }
stage_valgrind() {
  build linux &&
    valgrind -q --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite,indirect \
      build/linux/bin/zuradidi_tests --gtest_brief=1
}
# A filter that matched nothing would pass: the one test must have run.
stage_tsan() {
  build linux-tsan || return
  local out rc=0
  out=$(TSAN_OPTIONS=halt_on_error=1 build/linux-tsan/bin/zuradidi_tests --gtest_brief=1 \
    --gtest_filter=InstanceRegistry.ThreadsAddingFindingAndRemovingAtOnceKeepItConsistent 2>&1) || rc=$?
  echo "$out"
  [ $rc -eq 0 ] && grep -q "PASSED  \] 1 test\." <<<"$out"
}
stage_allow-http() { build linux-http && build/linux-http/bin/zuradidi_tests --gtest_brief=1; }
stage_fuzz() {
  build fuzz && tests/fuzz/run_fuzzer.sh build/fuzz/bin/module_fuzzer 40 &&
    tests/fuzz/run_fuzzer.sh build/fuzz/bin/host_fuzzer 20 tests/fuzz/host_corpus
}
# The second settings are those of a build for another domain, installed beside
# the default; the third a release's, with store IDs and without the test extension.
stage_installer() {
  build windows-x64 && build windows-x86 &&
    cmake --preset windows-x64 -B build/installer-example.org -DZURADIDI_TESTS=OFF \
      -DZURADIDI_PRODUCT_WEB_DOMAIN=example.org >/dev/null &&
    cmake --preset windows-x64 -B build/installer-release -DZURADIDI_TESTS=OFF -DZURADIDI_ALLOW_TEST_EXTENSION=OFF \
      "-DZURADIDI_CHROMIUM_EXTENSION_IDS=abcdefghijklmnopabcdefghijklmnop;ponmlkjihgfedcbaponmlkjihgfedcba" \
      -DZURADIDI_EDGE_EXTENSION_ID=ponmlkjihgfedcbaponmlkjihgfedcba \
      "-DZURADIDI_FIREFOX_EXTENSION_ID={0e5a3b8c-7d21-4f6a-9b3e-2c4d5e6f7a8b}" >/dev/null &&
    tests/installer/test_installer.sh build/windows-x64/plugins/zuradidi.dll \
      build/windows-x86/plugins/zuradidi.dll build/installer build/windows-x64/installer/zuradidi-settings.nsh \
      build/installer-example.org/installer/zuradidi-settings.nsh build/installer-release/installer/zuradidi-settings.nsh
}
stage_packager() {
  build windows-x64 && tests/release/test_packager_build.sh build/packager build/windows-x64/plugins/zuradidi.dll
}
stage_reproducible() { tests/release/test_reproducible.sh build/reproducible; }
# Reports only: its script exits 0 whatever the figures.
stage_bench() {
  build linux && tests/e2e/bench/run-bench.sh build/linux && tests/e2e/bench/run-bench-extension.sh build/linux
}

results=()
failed=()
for name in "${selected[@]}"; do
  echo "==== $name started"
  start=$SECONDS
  heartbeat_start "$name"
  if "stage_$name"; then
    result=ok
  else
    result=FAILED
    failed+=("$name")
  fi
  heartbeat_stop
  echo "==== $name: $result ($((SECONDS - start)) s)"
  results+=("$(printf '%-13s %6d s  %s' "$name" $((SECONDS - start)) "$result")")
done

echo
printf '%-13s %8s  %s\n' stage time result
printf '%s\n' "${results[@]}"
if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED stages: ${failed[*]}"
  exit 1
fi
echo "all stages passed"
