#!/usr/bin/env bash
# Installs what is missing, builds the project and runs the game program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
if [ -x build/game/torvik ]; then
  exec build/game/torvik "$@"
fi
echo "The game program is not part of this build yet; the libraries and tests built."
