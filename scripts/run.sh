#!/usr/bin/env bash
# Builds the suite and starts the editor with the given arguments.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSCRIVANE_BENCH=OFF
cmake --build build -j"$(nproc)" --target scrivane
exec build/bin/scrivane "$@"
