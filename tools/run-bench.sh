#!/usr/bin/env bash
# Builds the benchmarks and runs each; they report ratios against their anchors.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTORVIK_BENCH=ON >/dev/null
cmake --build build -j "$(nproc)"
shopt -s nullglob
for b in build/bench/bench_*; do
  [ -x "$b" ] && "$b" "$@"
done
