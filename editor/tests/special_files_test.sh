#!/usr/bin/env bash
# The editor run without a window against files that are no plain files,
# and at its exit: [e] and [insert] of a FIFO or a device end at once with
# error 25 (never waiting for a writer, never reading /dev/zero for ever),
# [save] and [file] onto a FIFO, a socket or a device fail with error 257
# and leave the node, [e] of a folder lists it as before, and a run that started a program
# without waiting ends cleanly (the sanitizer build fails a run whose
# child-reaping thread touches freed memory at exit).
# Usage: special_files_test.sh BIN_DIR
set -uo pipefail
bin=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SCRIVANE_HOME=$work/home TMPDIR=$work
unset DISPLAY WAYLAND_DISPLAY
failures=0
check() {  # check DESCRIPTION COMMAND...
  if "${@:2}"; then echo "ok: $1"; else echo "FAILED: $1"; failures=$((failures + 1)); fi
}
headless() {  # headless MACRO: status in $status, output in $work/out and $work/err
  printf '%s' "$1" > "$work/m.pro"
  (cd "$work" && timeout 60 "$bin/scrivane" --headless "$work/m.pro" > "$work/out" 2> "$work/err" < /dev/null)
  status=$?
}

mkfifo "$work/pipe"
mkdir "$work/folder"
printf 'inside\r\n' > "$work/folder/f.txt"
printf 'text\r\n' > "$work/a.txt"

for name in "$work/pipe" /dev/zero /dev/null; do
  for macro in "[e $name]" "[e $work/a.txt][insert $name]" "[e $work/a.txt][n $name]"; do
    headless "$macro"
    check "$macro: ends without waiting" test "$status" -ne 124
    check "$macro: error 25" grep -q "^error 25" "$work/out"
  done
done
# Other commands that read a file they are given: each must end at once.
for macro in "[m $work/pipe]" "[dump $work/pipe]" "[loaddbf $work/pipe]" "[loadwks $work/pipe]" \
             "[getcode $work/pipe]"; do
  headless "$macro"
  check "$macro: ends without waiting" test "$status" -ne 124
done
check "the FIFO is still a FIFO" test -p "$work/pipe"

# A save onto a node that is no file is refused and the node stays: a
# rename would put a plain file in its place (as root even /dev/null's).
/usr/bin/python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' "$work/sock"
nodes=("pipe:-p" "sock:-S")
if [ "$(id -u)" -eq 0 ] && mknod "$work/null" c 1 3 2>/dev/null; then
  nodes+=("null:-c")
else
  echo "skipped: a character device needs root (mknod)"
fi
for node in "${nodes[@]}"; do
  name=${node%%:*} kind=${node#*:}
  for macro in "[e $work/a.txt][line 1]'X'[save $work/$name]" "[e $work/a.txt][line 1]'X'[file $work/$name]"; do
    headless "$macro"
    check "$macro: ends without waiting" test "$status" -ne 124
    check "$macro: error 257" grep -q "^error 257" "$work/out"
    check "$macro: the document stays modified" grep -q "a.txt (modified)" "$work/out"
    check "$macro: $name is still what it was" test "$kind" "$work/$name"
  done
done

headless "[e $work/folder]"
check "[e] of a folder: no error" grep -q "^error 0" "$work/out"
check "[e] of a folder: lists its files" grep -q "f.txt" "$work/out"

# Thirty runs: the reaper thread once freed memory at exit now and then.
printf '[dos sleep 0][all quit]' > "$work/quit.pro"
bad=0
for run in $(seq 30); do
  if ! (cd "$work" && timeout 60 "$bin/scrivane" --headless "$work/quit.pro" > "$work/out" 2> "$work/err" < /dev/null); then
    if grep -q "AddressSanitizer\|runtime error" "$work/err"; then bad=$((bad + 1)); cat "$work/err" | head -20; fi
  fi
done
check "[dos sleep 0][all quit] ends cleanly in 30 runs" test "$bad" -eq 0

echo "$failures failure(s)"
[ "$failures" -eq 0 ]
