#!/usr/bin/env bash
# The editor run without a window against files that are no plain files,
# and at its exit: [e] and [insert] of a FIFO or a device end at once with
# error 25 (never waiting for a writer, never reading /dev/zero for ever),
# [save] and [file] onto a FIFO, a socket or a device fail with error 257
# and leave the node, [e] of a folder lists it as before, dot files, names in Big5 bytes and
# names that differ in case each name their own file, an editor ended by a
# signal takes its swap file with it, and a run that
# started a program without waiting ends cleanly (the sanitizer build
# fails a run whose child-reaping thread touches freed memory at exit).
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

# Files whose size the system does not know (those below /proc say 0) are
# read to their end, not opened as empty.
headless "[e /proc/self/status][save $work/status.txt]"
check "/proc/self/status: opened" test "$status" -ne 124
check "/proc/self/status: its text is there" grep -q "^Name:" "$work/status.txt"
check "/proc/self/status: every line" test "$(wc -l < "$work/status.txt")" -gt 10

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

# Which file a name means: a dot file is a file, a name in Big5 bytes on
# disk is that file, and names that differ in case are two files. Each
# case edits the file it opened and saves: only that file may change.
names=$work/names
mkdir "$names"
big5=$(printf '\xa4\xa4\xa4\xe5.txt')  # 中文.txt in Big5 bytes
utf8='中文.txt'
printf 'def autoexec=[cursor data][top][begin line]"new "[save][all quit]\n' > "$work/edit.pro"
batch_edit() {  # batch_edit NAME: the batch run that edits and saves NAME
  (cd "$names" && timeout 60 "$bin/scrivane" /B "/P=$work/edit.pro" "$1" > "$work/out" 2> "$work/err" < /dev/null)
  status=$?
}
reset_names() {  # reset_names FILE...: only these files, each holding its name
  rm -rf "$names" && mkdir "$names"
  local f
  for f in "$@"; do printf '%s\r\n' "$f" > "$names/$f"; done
}
# Cases: the name given, the files on disk, the file the edit must go to.
while IFS='|' read -r what given files target; do
  eval "given=$given files=($files) target=$target"
  reset_names "${files[@]}"
  batch_edit "$given"
  check "$what: the batch run ends with status 0" test "$status" -eq 0
  [ "$status" -eq 0 ] || cat "$work/err"
  for f in "${files[@]}"; do
    if [ "$f" = "$target" ]; then
      check "$what: $f received the edit" test "$(head -c 4 "$names/$f")" = "new "
    else
      check "$what: $f is untouched" test "$(cat "$names/$f")" = "$(printf '%s\r' "$f")"
    fi
  done
  check "$what: no other file was made" test "$(ls -A "$names" | wc -l)" -eq "${#files[@]}"
done <<'CASES'
a dot file on the command line|.hidden.txt|.hidden.txt|.hidden.txt
a file named in Big5 bytes|"$big5"|"$big5"|"$big5"
a Big5 name with its UTF-8 spelling beside it|"$big5"|"$big5" "$utf8"|"$big5"
a UTF-8 name|"$utf8"|"$big5" "$utf8"|"$utf8"
CASES

# [e .NAME] in a macro: the file when the current folder holds one, else a
# work document; the editor's own work documents stay its own.
reset_names .hidden.txt .KEYDEFS
(cd "$names" && printf "[e .hidden.txt][cursor data][top]'x'[save][e .scratch]'w'[e .KEYDEFS]" > "$work/m.pro" &&
  timeout 60 "$bin/scrivane" --headless "$work/m.pro" > "$work/out" 2> "$work/err" < /dev/null)
check "[e .NAME]: no error" grep -q '^error 0' "$work/out"
check "[e .hidden.txt] of a file here opened and saved the file" test "$(head -c 1 "$names/.hidden.txt")" = x
check "[e .scratch] without such a file is a work document" grep -qx '== .scratch' "$work/out"
check "[e .scratch] made no file" test ! -e "$names/.scratch"
check "[e .KEYDEFS] is the key listing, not the file of that name" grep -qx '== .KEYDEFS' "$work/out"
check "the file .KEYDEFS is untouched" test "$(cat "$names/.KEYDEFS")" = "$(printf '.KEYDEFS\r')"

# Names that differ in case are two files, one document each.
reset_names a.txt A.txt
printf "[e $names/A.txt][cursor data][top]'X'[save]" > "$work/m.pro"
(cd "$names" && timeout 60 "$bin/scrivane" --headless "$work/m.pro" a.txt > "$work/out" 2> "$work/err" < /dev/null)
check "[e A.txt] beside an open a.txt: no error" grep -q '^error 0' "$work/out"
check "[e A.txt] beside an open a.txt is a second document" test "$(grep -c '^== ' "$work/out")" -eq 2
check "the save went to A.txt" test "$(cat "$names/A.txt")" = "$(printf 'XA.txt\r')"
check "a.txt is untouched" test "$(cat "$names/a.txt")" = "$(printf 'a.txt\r')"

# An editor ended by SIGTERM, SIGINT or SIGHUP takes its swap file (in the
# private temp folder) with it. Six files of 1.9 MB fill the 8 MB page pool,
# so pages go to the swap file; then the editor waits on a program.
for n in 1 2 3 4 5 6; do yes "swap page line $n" | head -c 1900000 > "$work/s$n.txt"; done
printf 'echo $$ > "%s/sleeper.pid"; exec sleep 120\n' "$work" > "$work/wait.sh"
macro="[e $work/s1.txt][e $work/s2.txt][e $work/s3.txt][e $work/s4.txt][e $work/s5.txt][e $work/s6.txt]"
printf '%s[win /WAIT /bin/sh %s/wait.sh]' "$macro" "$work" > "$work/swap.pro"
swap_folder="$work/scrivane-$(id -u)"
for sig in TERM INT HUP; do
  rm -f "$work/sleeper.pid"
  # A background job of a script starts with SIGINT ignored: given back here.
  (cd "$work" && exec env --default-signal=INT "$bin/scrivane" --headless "$work/swap.pro" > "$work/out" 2> "$work/err" < /dev/null) &
  editor=$!
  for _ in $(seq 600); do [ -s "$work/sleeper.pid" ] && break; sleep 0.1; done
  swap=$(ls "$swap_folder"/qx*.QX_ 2>/dev/null | head -n 1)
  check "SIG$sig: the editor made a swap file" test -n "$swap"
  kill -"$sig" "$editor"
  wait "$editor"
  status=$?
  check "SIG$sig: the signal ended the editor" test "$status" -gt 128
  check "SIG$sig: its swap file went with it" test -z "$(ls "$swap_folder"/qx*.QX_ 2>/dev/null)"
  [ -s "$work/sleeper.pid" ] && kill "$(cat "$work/sleeper.pid")" 2>/dev/null
done
rm -f "$work"/s[1-6].txt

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
