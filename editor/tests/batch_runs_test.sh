#!/usr/bin/env bash
# The editor without a window, as the README shows it and as a user first
# tries it: the README's batch examples run as printed; a /D= of two
# commands does not quit and the message says what to do; a [save] of a
# modified NONAME reports its failure instead of ending quietly.
# Usage: batch_runs_test.sh BIN_DIR README
set -uo pipefail
bin=$(cd "$1" && pwd)
readme=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY
export HOME=$work SCRIVANE_HOME=$work/home TMPDIR=$work PATH="$bin:$PATH"
failures=0
check() {  # check DESCRIPTION COMMAND...
  if "${@:2}"; then echo "ok: $1"; else echo "FAILED: $1"; failures=$((failures + 1)); fi
}
cd "$work" || exit 1

# The README's example lines, run as printed in a folder holding f.txt.
mapfile -t examples < <(sed -n 's/^      \(scrivane \/B .*\|printf .*job\.pro\)$/\1/p' "$readme")
check "the README shows three batch example lines" test "${#examples[@]}" -eq 3
printf 'one\r\ntwo\r\n' > f.txt
for line in "${examples[@]}"; do
  timeout 60 bash -c "$line" > out 2> err < /dev/null
  status=$?
  check "README example runs: $line" test "$status" -eq 0
  [ "$status" -eq 0 ] || cat err
done
check "the profile example put its text in the file" grep -q '^Draft: one' f.txt

# /D= takes one command: the second is not run, and the message says how.
printf 'one\r\n' > g.txt
timeout 60 scrivane /B "/D=[save][all quit]" g.txt > out 2> err < /dev/null
check "a start-up that does not quit ends with status 1" test $? -eq 1
check "the message names the editor was not quit" grep -q 'the editor was not quit' err
check "the message shows a /D= that quits" grep -q '/D=\[all save\]' err
check "the message shows the profile's autoexec" grep -q 'def autoexec=' err

# A modified NONAME has no file to go to: the save fails and says so.
printf "[e NONAME]'text'[save]" > m.pro
timeout 60 scrivane --headless m.pro > out 2> err < /dev/null
check "a headless save of NONAME fails" test $? -eq 1
check "its error number is printed" grep -q '^error 246' out
check "nothing named NONAME was written" test ! -e NONAME

printf 'def autoexec=[e NONAME][cursor data]"text"[save][all quit]\n' > noname.pro
timeout 60 scrivane /B /P=noname.pro > out 2> err < /dev/null
check "a batch save of NONAME ends with status 1" test $? -eq 1
check "the batch run names the unsaved document" grep -q 'NONAME was modified and is not saved' err

if [ "$failures" -ne 0 ]; then echo "$failures failed"; exit 1; fi
echo "all passed"
