#!/usr/bin/env bash
# Runs one libFuzzer program as a test, in a work folder of its own (fresh
# settings folder, temp folder and current folder), so that whatever the
# inputs make it do stays there.
#   run_fuzz_target.sh <program> <seed folder> <work folder> <mode> <runs> <seconds>
# mode "mutate": the seeds, then mutations of them until <runs> inputs ran or
#   <seconds> passed, whichever comes first; inputs found to reach new code
#   go into <work>/corpus, never into the seed folder.
# mode "seeds": each seed once.
# A crash, a leak, a sanitizer report or an input running longer than 10 s
# fails the test; the input is left in <work>/artifacts.
set -euo pipefail
program=$1 seeds=$2 work=$3 mode=$4 runs=$5 seconds=$6
rm -rf "$work"
mkdir -p "$work/corpus" "$work/artifacts" "$work/home" "$work/tmp" "$work/cwd"
export SCRIVANE_HOME="$work/home" TMPDIR="$work/tmp"
cd "$work/cwd"
options=(-timeout=10 -rss_limit_mb=2560 -print_final_stats=1 "-artifact_prefix=$work/artifacts/")
if [ "$mode" = seeds ]; then
  exec "$program" "${options[@]}" "$seeds"/*
fi
exec "$program" "${options[@]}" -seed=1 "-runs=$runs" "-max_total_time=$seconds" "$work/corpus" "$seeds"
