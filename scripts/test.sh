#!/usr/bin/env bash
# Builds everything twice and runs every test on both builds: once with
# AddressSanitizer and UBSan (build-test/), once optimised as run.sh builds
# it (build-rel/, RelWithDebInfo), because some faults (a dangling reference,
# an address reused by the allocator) show only in the build users run.
# Where clang is installed a new sanitizer build is a clang build: the fuzz
# programs then link the same objects as the tests, where a g++ build
# needs a second, clang build of everything they read. The optimised build
# is g++'s, as run.sh makes it. Both keep line tables only as their debug
# information: that is what a sanitizer report or a backtrace names, and
# full debug information took a quarter of the compiler's time.
# At the end it prints what each phase took: wall time and the processor
# time (user and system) of everything it ran, and the size of the build
# folders.
set -euo pipefail
cd "$(dirname "$0")/.."

phase_report=()
times_file=$(mktemp)
# Processor seconds, user and system, of the finished child processes so
# far, into the named variables. The builtin runs in this shell and writes
# to a file: in a subshell it would count that subshell's children only.
children_cpu() {
  times > "$times_file"
  read -r "$1" "$2" < <(tail -n 1 "$times_file" | awk '{
    for (i = 1; i <= 2; ++i) { split($i, t, "m"); sub("s", "", t[2]); cpu[i] = t[1] * 60 + t[2] }
    printf "%.1f %.1f\n", cpu[1], cpu[2] }')
}
# phase <name> <command...>: runs the command and notes its times; the
# command's status is returned.
phase() {
  local name=$1 start user0 sys0 user1 sys1 status=0
  shift
  start=$(date +%s)
  children_cpu user0 sys0
  "$@" || status=$?
  children_cpu user1 sys1
  note_phase "$name" "$start" "$user0" "$sys0" "$user1" "$sys1"
  return $status
}
# note_phase <name> <start> <user before> <system before> <user after> <system after>
note_phase() {
  phase_report+=("$(awk -v n="$1" -v w=$(($(date +%s) - $2)) -v U="$3" -v S="$4" -v u="$5" -v s="$6" \
    'BEGIN { printf "%-32s %6d s wall %8.1f s user %8.1f s system", n, w, u - U, s - S }')")
}
print_phases() {
  echo "== time per phase"
  local line
  for line in "${phase_report[@]}"; do echo "$line"; done
  rm -f "$times_file"
  # What the builds leave on disk, which grows with every test program.
  echo "== build folders"
  [ -z "${build:-}" ] || du -sh "$build" "$rel" 2>/dev/null || true
}
trap print_phases EXIT
run_start=$(date +%s)
children_cpu run_user run_sys

phase "setup" bash scripts/setup.sh --tests
jobs=$(nproc)
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
build=${BUILD_DIR:-build-test}
rel=${REL_BUILD_DIR:-build-rel}

# A new sanitizer build folder is configured with clang where it is
# installed; a folder keeps the compiler it was first configured with (a
# compiler named for a folder made with another would make CMake forget
# every other setting of it, the sanitizers included). -g1 is line tables
# only, with clang as with g++. -O1, as the sanitizers' own guides advise:
# the fuzz programs are linked from these same objects, and unoptimised
# they ran half as many inputs a second (the separate clang build of them
# is -O1 too); the tests run about a fifth quicker, for about a fifth more
# compile time.
sanitizer_compiler=()
if [ ! -f "$build/CMakeCache.txt" ] && command -v clang >/dev/null 2>&1 &&
   command -v clang++ >/dev/null 2>&1; then
  sanitizer_compiler=(env CC=clang CXX=clang++)
fi

build_sanitizer() {
  "${sanitizer_compiler[@]}" cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DSCRIVANE_SANITIZE=ON -DSCRIVANE_FUZZ_JOBS="$jobs" "${launcher[@]}" \
    "-DCMAKE_C_FLAGS_DEBUG=-O1 -g1" "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1"
  cmake --build "$build" -j"$jobs"
}
# The optimised build runs the same tests; the fuzz targets and benchmarks
# are built once, above.
build_optimised() {
  cmake -S . -B "$rel" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSCRIVANE_SANITIZE=OFF \
    -DSCRIVANE_FUZZ=OFF -DSCRIVANE_BENCH=OFF "${launcher[@]}" \
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
  cmake --build "$rel" -j"$jobs"
}
test_sanitizer() {
  echo "== tests: sanitizer build ($build)"
  (
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
    export UBSAN_OPTIONS=print_stacktrace=1
    cd "$build" && ctest --output-on-failure -j"$jobs"
  )
}
test_optimised() {
  echo "== tests: optimised build ($rel)"
  (cd "$rel" && ctest --output-on-failure -j"$jobs")
}

phase "configure and build: sanitizer" build_sanitizer
phase "configure and build: optimised" build_optimised
status=0
phase "tests: sanitizer build" test_sanitizer || status=1
phase "tests: optimised build" test_optimised || status=1
children_cpu end_user end_sys
note_phase "whole run" "$run_start" "$run_user" "$run_sys" "$end_user" "$end_sys"
exit $status
