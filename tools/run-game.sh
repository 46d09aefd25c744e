#!/usr/bin/env bash
# Installs what is missing, builds the project (which makes the game's data
# folder, build/data, whenever it is missing or older than its sources) and
# runs the game program in that folder; until the game itself is built, the
# model viewer (arguments go to it; without one it shows the player's model).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
root=$PWD
# The game reads its data relative to the working directory.
if [ -x build/game/torvik ]; then
  cd build/data
  exec "$root/build/game/torvik" "$@"
fi
args=()
for arg in "$@"; do
  if [ -e "$arg" ]; then args+=("$(realpath "$arg")"); else args+=("$arg"); fi
done
[ ${#args[@]} -gt 0 ] || args=(3d_datas/greedys.x)
cd build/data
exec "$root/build/tools/viewer/torvik-viewer" "${args[@]}"
