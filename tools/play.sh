#!/usr/bin/env bash
# Sets up, builds and plays the game on gamedata/: installs only what the game
# needs (not the test, benchmark and fuzzing tools), builds only the game and
# starts it; its arguments go to the game. Without a display the game runs
# headless for a few seconds of game time and prints what it did.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash tools/setup-deps.sh game
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKITE_TESTS=OFF -DKITE_BENCH=OFF
cmake --build build/release --target tamberlow
cd gamedata
exec ../build/release/tamberlow "$@"
