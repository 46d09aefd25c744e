#!/usr/bin/env bash
# Installs what is missing, builds the project and runs the game program; until
# the game itself is built, the model viewer (arguments go to it).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
if [ -x build/game/torvik ]; then
  exec build/game/torvik "$@"
fi
exec build/tools/viewer/torvik-viewer "$@"
