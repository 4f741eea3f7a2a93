#!/usr/bin/env bash
# Builds everything twice and runs every test on both builds: once with
# AddressSanitizer and UBSan (build-test/), once optimised as run.sh builds
# it (build-rel/, RelWithDebInfo), because some faults (a dangling reference,
# an address reused by the allocator) show only in the build users run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --tests
jobs=$(nproc)
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
build=${BUILD_DIR:-build-test}
rel=${REL_BUILD_DIR:-build-rel}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSCRIVANE_SANITIZE=ON \
  -DSCRIVANE_FUZZ_JOBS="$jobs" "${launcher[@]}"
cmake --build "$build" -j"$jobs"
# The optimised build runs the same tests; the fuzz targets and benchmarks
# are built once, above.
cmake -S . -B "$rel" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSCRIVANE_SANITIZE=OFF \
  -DSCRIVANE_FUZZ=OFF -DSCRIVANE_BENCH=OFF "${launcher[@]}"
cmake --build "$rel" -j"$jobs"

status=0
echo "== tests: sanitizer build ($build)"
(
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
  export UBSAN_OPTIONS=print_stacktrace=1
  cd "$build" && ctest --output-on-failure -j"$jobs"
) || status=1
echo "== tests: optimised build ($rel)"
(cd "$rel" && ctest --output-on-failure -j"$jobs") || status=1
exit $status
