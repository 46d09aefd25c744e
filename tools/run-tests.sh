#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice:
# a normal build and an AddressSanitizer + UndefinedBehaviorSanitizer build;
# then runs every fuzz target briefly (TORVIK_FUZZ_SECONDS each, default 10).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh

jobs=$(nproc)
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
unset DISPLAY WAYLAND_DISPLAY

echo "== normal build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 600

echo "== sanitizer build (ASan + UBSan)"
# The normal build's data folder is copied in rather than made again.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTORVIK_SANITIZE=ON -DTORVIK_BENCH=OFF \
  "-DTORVIK_CONTENT_FROM=$PWD/build/data" >/dev/null
cmake --build build-asan -j "$jobs"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
# use_tls=0: the sanitizer runtime misreads the dynamic TLS blocks of the GL
# driver and its exit-time leak check crashes on them.
export LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp:print_suppressions=0:use_tls=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Each test program runs whole, once (ctest's process per test case costs the
# sanitizer build more than the tests themselves), the programs side by side.
# A program that fails fails the run; the end of its log is printed.
run_program() {
  local log="$1.log"
  if ./"$1" >"$log" 2>&1; then
    echo "$1: passed ($(grep -o '[0-9]* tests\? from [0-9]* test suites\? ran' "$log" | head -n1))"
    return 0
  fi
  echo "$1: FAILED"
  tail -n 300 "$log"
  return 1
}
export -f run_program
(cd build-asan/tests &&
  find . -maxdepth 1 -type f -executable -regex './tests_[a-z_]*' -printf '%f\n' | sort |
  xargs -P "$jobs" -I{} bash -c 'run_program {}')

echo "== fuzz targets (libFuzzer, ASan + UBSan)"
bash tools/run-fuzz.sh all "${TORVIK_FUZZ_SECONDS:-10}"
