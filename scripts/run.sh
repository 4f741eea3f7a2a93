#!/usr/bin/env bash
# Builds the whole suite with its data (profile, message files, dictionaries,
# tables) in build/ of the repository and starts the editor with the given
# arguments, in the folder it was started from: file names, /P= and /X= name
# files there as they would for the editor itself, and the working folder,
# new documents and Save As start there.
# A second start checks no packages while the stamp says the package lists
# are installed as they stand, and does not configure again a build folder
# that is configured (ninja itself re-runs CMake when a CMakeLists changes).
set -euo pipefail
repository=$(cd "$(dirname "$0")/.." && pwd)
build=$repository/build
(
  cd "$repository"
  stamp=build/.packages-installed
  lists=$(cat scripts/packages/*.txt | cksum)
  if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$lists" ]; then
    bash scripts/setup.sh
    mkdir -p build
    echo "$lists" > "$stamp"
  fi
  if [ ! -f build/build.ninja ] || ! grep -qx 'SCRIVANE_TESTS:BOOL=OFF' build/CMakeCache.txt 2>/dev/null; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSCRIVANE_TESTS=OFF -DSCRIVANE_BENCH=OFF
  fi
  cmake --build build
)
exec "$build/bin/scrivane" "$@"
