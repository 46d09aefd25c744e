#!/usr/bin/env bash
# Installs what is missing, builds the game program, the model viewer and the
# game's data folder (build/data, made whenever it is missing or older than
# its sources) and runs the game in that folder: it reads its data relative to
# the working directory. Tests and benchmarks are not built here
# (tools/run-tests.sh builds everything). Arguments are not used by the game.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTORVIK_CONTENT=ON >/dev/null
cmake --build build -j "$(nproc)" --target torvik torvik-viewer content
root=$PWD
cd build/data
exec "$root/build/game/torvik"
