#!/usr/bin/env bash
# Runs one test program in a temp folder of its own, made when the test
# starts, under the caller's $TMPDIR (else /tmp): a fresh folder of its
# own for each run (mktemp -d), so test programs that share fixed
# work-file names there (the print copy, the fax preview, hand-over
# sockets) never meet when CTest runs them side by side, and a socket path
# made there stays well inside its 108 bytes. The folder goes when the test
# passes; a failed test keeps it and says where, for a look at what it left.
# Usage: run_test.sh NAME PROGRAM [ARGUMENT ...]
set -u
name=$1
shift
scratch=$(mktemp -d "${TMPDIR:-/tmp}/scrivane-test-$name.XXXXXX") || exit 1
# Others may look in (not write): tests run programs as another user
# (nobody) on files they make here. What the programs keep private goes
# into their own per-user folder of mode 0700 inside it.
chmod 0755 "$scratch"
TMPDIR=$scratch "$@"
status=$?
if [ "$status" -eq 0 ]; then
  # A test may leave a folder it took the rights of away.
  chmod -R u+rwX "$scratch" 2>/dev/null
  rm -rf "$scratch"
else
  echo "$name: its temp folder is kept: $scratch" >&2
fi
exit "$status"
