#!/usr/bin/env bash
# Installs what is missing, builds the project (which makes the game's data
# folder, build/data, whenever it is missing or older than its sources) and
# runs the game in that folder: it reads its data relative to the working
# directory. Arguments are not used by the game.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
root=$PWD
cd build/data
exec "$root/build/game/torvik"
