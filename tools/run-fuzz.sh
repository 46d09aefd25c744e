#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ (clang, ASan + UBSan) in build-fuzz and
# runs them: tools/run-fuzz.sh TARGET|all SECONDS
#
# A target's corpus, build-fuzz/corpus/<name>, starts from fuzz/seeds/<name>/
# and whatever fuzz/seeds/<name>.sh copies into the folder it is given; what a
# run adds stays for the next run. A crash, hang (10 s per input), allocation
# above 256 MB, resident memory above 1024 MB or leak fails the run; the input
# is kept in build-fuzz/findings/<name>/ and the log in build-fuzz/logs/<name>.log.
# fuzz/seeds/<name>.options, when there is one, holds further libFuzzer flags
# for the target (on one line; tighter -timeout, -rss_limit_mb or
# -malloc_limit_mb values there replace the ones above).
# TORVIK_FUZZ_NO_BUILD=1 skips the build (for runs side by side).
# "all" runs up to TORVIK_FUZZ_JOBS targets side by side (default: the number of
# processors), each for SECONDS; their lines come out in name order.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -ne 2 ]; then
  echo "usage: tools/run-fuzz.sh TARGET|all SECONDS" >&2
  exit 2
fi
which=$1
seconds=$2
build=$PWD/build-fuzz   # absolute: some targets change their working directory

if [ "${TORVIK_FUZZ_NO_BUILD:-0}" != 1 ]; then
  CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only" \
    -DTORVIK_FUZZ=ON -DTORVIK_TESTS=OFF -DTORVIK_BENCH=OFF >/dev/null
  cmake --build "$build" -j "${JOBS:-$(nproc)}" --target fuzz_all
fi

if [ "$which" = all ]; then
  names=()
  for src in fuzz/fuzz_*.cpp; do
    name=$(basename "$src" .cpp)
    names+=("${name#fuzz_}")
  done
else
  names=("$which")
fi

export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
unset DISPLAY WAYLAND_DISPLAY
export ASAN_OPTIONS="detect_leaks=1:quarantine_size_mb=64:malloc_context_size=20"
export LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# Runs one target, its report going to $results/<name>.out; returns 1 when the
# target is missing or failed.
results=$(mktemp -d "${TMPDIR:-/tmp}/torvik-fuzz-results.XXXXXX")
trap 'rm -rf "$results"' EXIT
run_target() {
  local name=$1
  local program=$build/fuzz/fuzz_$name
  local out=$results/$name.out
  if [ ! -x "$program" ]; then
    return 1
  fi
  local corpus=$build/corpus/$name
  local findings=$build/findings/$name
  local log=$build/logs/$name.log
  mkdir -p "$corpus" "$findings" "$build/logs"
  # Files the readers take by path go to a scratch folder in memory when there is one.
  local scratch
  scratch=$(mktemp -d /dev/shm/torvik-fuzz-"$name".XXXXXX 2>/dev/null) || {
    mkdir -p "$build/scratch"
    scratch=$(mktemp -d "$build/scratch/$name.XXXXXX")
  }
  if [ -d "fuzz/seeds/$name" ]; then
    cp -r "fuzz/seeds/$name/." "$corpus/"
  fi
  if [ -f "fuzz/seeds/$name.sh" ]; then
    bash "fuzz/seeds/$name.sh" "$corpus" >>"$out" 2>&1
  fi
  local options=()
  if [ -f "fuzz/seeds/$name.options" ]; then
    read -r -a options <"fuzz/seeds/$name.options"
  fi
  local status=0
  if TORVIK_FUZZ_SCRATCH=$scratch "$program" -max_total_time="$seconds" -timeout=10 -malloc_limit_mb=256 \
      -rss_limit_mb=1024 "${options[@]}" -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" >"$log" 2>&1; then
    local execs cov
    execs=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1)
    echo "fuzz $name: ok, ${execs:-?} exec/s, ${cov:-cov: ?}" >>"$out"
  else
    {
      echo "fuzz $name: FAILED (log $log, input in $findings/)"
      grep -A25 -m1 -E '^==[0-9]+==ERROR|runtime error|^==[0-9]+== ERROR|ALARM|out-of-memory' "$log" || tail -30 "$log"
    } >>"$out"
    status=1
  fi
  rm -rf "$scratch"
  return $status
}

# Prints the reports of the targets that have ended, in name order, up to the
# first one still running; with "all", waits for each in turn. A target's
# status file appears when it has ended.
failed=()
printed=0
report() {
  while [ "$printed" -lt "${#pids[@]}" ]; do
    local name=${names[$printed]}
    if [ "${1:-}" = all ]; then
      wait "${pids[$printed]}" || true
    elif [ ! -f "$results/$name.status" ]; then
      break
    fi
    if [ ! -x "$build/fuzz/fuzz_$name" ]; then
      echo "run-fuzz: no target $name" >&2
    elif [ -f "$results/$name.out" ]; then
      cat "$results/$name.out"
    fi
    if [ "$(cat "$results/$name.status" 2>/dev/null)" != 0 ]; then
      if [ -x "$build/fuzz/fuzz_$name" ] && [ ! -f "$results/$name.status" ]; then
        echo "fuzz $name: FAILED (stopped before its run ended)"
      fi
      failed+=("$name")
    fi
    printed=$((printed + 1))
  done
}

jobs=${TORVIK_FUZZ_JOBS:-$(nproc)}
pids=()
for name in "${names[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
    wait -n || true
    report
  done
  (
    if run_target "$name"; then status=0; else status=1; fi
    echo "$status" >"$results/$name.tmp"
    mv "$results/$name.tmp" "$results/$name.status"
  ) &
  pids+=($!)
done
report all

if [ ${#failed[@]} -gt 0 ]; then
  echo "run-fuzz: failed: ${failed[*]}"
  exit 1
fi
echo "run-fuzz: ${#names[@]} target(s) ran clean"
