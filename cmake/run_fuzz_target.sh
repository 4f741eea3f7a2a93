#!/usr/bin/env bash
# Runs one libFuzzer program as a test, in a work folder of its own (fresh
# settings folder, temp folder and current folder), so that whatever the
# inputs make it do stays there.
#   run_fuzz_target.sh <program> <seed folder> <work folder> <mode> <runs>
# mode "mutate": the seeds, then mutations of them until <runs> inputs ran
#   (a count, not a time: the same inputs on a busy machine as on a quiet
#   one); inputs found to reach new code go into <work>/corpus, never into
#   the seed folder.
# mode "seeds": each seed once.
# A crash, a leak, a sanitizer report or an input running longer than
# FUZZ_INPUT_TIMEOUT seconds (120) fails the test; the input is left in
# <work>/artifacts. An input takes milliseconds; the limit is wide so that
# only a hang, never a loaded machine, reaches it.
set -euo pipefail
program=$1 seeds=$2 work=$3 mode=$4 runs=$5
input_timeout=${FUZZ_INPUT_TIMEOUT:-120}
if [ ! -x "$program" ]; then
  echo "$program is not built (the default build makes it)" >&2
  exit 1
fi
rm -rf "$work"
mkdir -p "$work/corpus" "$work/artifacts"
# The files the targets write (and flush to disk, as the programs do) go to
# memory when the machine has a tmpfs: on a disk every input would wait.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  scratch=$(mktemp -d /dev/shm/scrivane-fuzz.XXXXXX)
else
  scratch="$work/scratch"
  mkdir -p "$scratch"
fi
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/tmp" "$scratch/cwd"
export SCRIVANE_HOME="$scratch/home" TMPDIR="$scratch/tmp" QT_QPA_PLATFORM=offscreen
unset DISPLAY WAYLAND_DISPLAY
cd "$scratch/cwd"
# The programs' own words on stdout and stderr are left out (message texts
# of refused conversions, Qt's notes); libFuzzer's and the sanitizers'
# reports still come through.
options=(-close_fd_mask=3 "-timeout=$input_timeout" -rss_limit_mb=2560 -print_final_stats=1
         "-artifact_prefix=$work/artifacts/")
if [ "$mode" = seeds ]; then
  "$program" "${options[@]}" "$seeds"/*
else
  "$program" "${options[@]}" -seed=1 "-runs=$runs" "$work/corpus" "$seeds"
fi
