#!/usr/bin/env bash
# Builds the whole suite with its data (profile, message files, dictionaries,
# tables) in build/ and starts the editor with the given arguments.
# A second start checks no packages while the stamp says the package lists
# are installed as they stand, and does not configure again a build folder
# that is configured (ninja itself re-runs CMake when a CMakeLists changes).
set -euo pipefail
# File arguments name files in the caller's folder: they are made absolute
# before the script moves to the repository. A switch (/B, /D=, /U=) is
# left alone; the profile of /P= and the XML file of /X= are files too when
# the caller's folder holds them (else the editor looks in its own folder).
# An argument beginning with / that is no switch is already absolute.
caller=$PWD
args=()
files_only=false
for word in "$@"; do
  if $files_only; then
    case $word in /*) ;; *) word=$caller/$word ;; esac
  else
    case $word in
      --) files_only=true ;;
      -*) ;;
      /[PpXx]=*)
        value=${word:3}
        case $value in
          /*|'') ;;
          *) if [ -e "$caller/$value" ]; then word=${word:0:3}$caller/$value; fi ;;
        esac ;;
      /*) ;;
      *) word=$caller/$word ;;
    esac
  fi
  args+=("$word")
done
cd "$(dirname "$0")/.."
build=build
stamp=$build/.packages-installed
lists=$(cat scripts/packages/*.txt | cksum)
if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$lists" ]; then
  bash scripts/setup.sh
  mkdir -p "$build"
  echo "$lists" > "$stamp"
fi
if [ ! -f "$build/build.ninja" ] || ! grep -qx 'SCRIVANE_TESTS:BOOL=OFF' "$build/CMakeCache.txt" 2>/dev/null; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSCRIVANE_TESTS=OFF -DSCRIVANE_BENCH=OFF
fi
cmake --build "$build"
exec "$build/bin/scrivane" ${args[@]+"${args[@]}"}
