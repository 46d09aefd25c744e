#!/usr/bin/env bash
# Builds the benchmarks and runs each; they report ratios against their
# anchors, one verdict line a goal: "WHAT: RATIO (goal: GOAL) met", "... NOT
# MET" or "WHAT: - (goal: GOAL) could not judge: WHY". Every benchmark runs
# and prints in full; then the goals not met, not judged or never reported
# (a benchmark that printed no verdict or ended with an error) are listed.
# Arguments go to every benchmark (e.g. --benchmark_filter=...): a goal whose
# runs a filter leaves out cannot be judged.
#
# Exit 0: every benchmark judged all its goals met; 1: anything else.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTORVIK_BENCH=ON >/dev/null
cmake --build build -j "$(nproc)"

log=$(mktemp)
trap 'rm -f "$log"' EXIT
shortfalls=()
programs=0
shopt -s nullglob
for b in build/bench/bench_*; do
  [ -f "$b" ] && [ -x "$b" ] || continue
  programs=$((programs + 1))
  name=$(basename "$b")
  code=0
  "$b" "$@" | tee "$log" || code=$?
  [ "$code" -eq 0 ] || shortfalls+=("$name: ended with code $code")
  verdicts=$(grep -F '(goal: ' "$log" || true)
  if [ -z "$verdicts" ]; then
    shortfalls+=("$name: printed no verdict")
    continue
  fi
  while IFS= read -r line; do
    case $line in
      *") met") ;;
      *) shortfalls+=("$name: $line") ;;
    esac
  done <<<"$verdicts"
done
[ "$programs" -gt 0 ] || shortfalls+=("no benchmark was built (build/bench/bench_*)")

echo
if [ ${#shortfalls[@]} -gt 0 ]; then
  echo "== goals not met, not judged or not reported (${#shortfalls[@]}):"
  printf '  %s\n' "${shortfalls[@]}"
  exit 1
fi
echo "== every goal met ($programs benchmarks)"
