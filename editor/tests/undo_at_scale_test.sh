#!/usr/bin/env bash
# Undo and the commands that move whole lines, each in a fresh editor
# process: block commands and [sort] keep every byte of the lines they move
# and touch no other line, and [undo] gives their text back exactly; a
# change larger than the undo journal holds is never taken back in part: the
# run says so on the error stream when it is made, and [undo] of it refuses
# with error 290 and changes nothing.
# Usage: undo_at_scale_test.sh BIN_DIR
set -uo pipefail
bin=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY
export HOME=$work SCRIVANE_HOME=$work/home TMPDIR=$work PATH="$bin:$PATH"
failures=0
check() {  # check DESCRIPTION COMMAND...
  if "${@:2}"; then echo "ok: $1"; else echo "FAILED: $1"; failures=$((failures + 1)); fi
}
cd "$work" || exit 1

# Lines with blanks at their ends ("b ", "c  ", "d ", "e"): each command,
# its file afterwards, and the file after the same command and [undo].
blanks() { printf 'b \r\nc  \r\nd \r\ne\r\n'; }
cases=(
  "delete line 1|[line 1][mark line][delete mark]|c  |d |e"
  "move line 1 below line 3|[line 1][mark line][line 3][move mark]|c  |d |b |e"
  "move line 3 above line 1|[line 3][mark line][line 1][move mark]|b |d |c  |e"
  "sort|[sort /D]|e|d |c  |b "
  "interchange lines 1 and 3|[line 1][mark line][line 3][interchange mark]|d |c  |b |e"
)
for c in "${cases[@]}"; do
  IFS='|' read -r what macro lines <<< "$c"
  expected=$(IFS='|'; read -ra want <<< "$lines"; printf '%s\r\n' "${want[@]}")
  blanks > t.txt
  printf 'def autoexec=%s[save][all quit]\n' "$macro" > run.pro
  timeout 60 scrivane /B /P=run.pro t.txt > out 2> err < /dev/null
  check "$what: the run ends well" test $? -eq 0
  check "$what: every line keeps its bytes" test "$(cat t.txt)" = "$expected"
  blanks > t.txt
  printf 'def autoexec=%s[undo][save][all quit]\n' "$macro" > run.pro
  timeout 60 scrivane /B /P=run.pro t.txt > out 2> err < /dev/null
  check "$what, then [undo]: the text as it was" test "$(cat t.txt)" = "$(blanks)"
done

# [sort] over many lines, some with blanks at their ends, moves each line
# whole: the same lines, in order.
awk 'BEGIN { for (i = 0; i < 30000; i++) printf "%05d%s\r\n", (i * 7919) % 30000, (i % 3 ? " " : "") }' > s.txt
printf 'def autoexec=[sort][save][all quit]\n' > run.pro
timeout 120 scrivane /B /P=run.pro s.txt > out 2> err < /dev/null
check "a long sort ends well" test $? -eq 0
check "a long sort keeps every line's bytes" test "$(LC_ALL=C sort s.txt | md5sum)" = "$(awk 'BEGIN { for (i = 0; i < 30000; i++) printf "%05d%s\r\n", (i * 7919) % 30000, (i % 3 ? " " : "") }' | LC_ALL=C sort | md5sum)"
check "a long sort puts them in order" cmp -s s.txt <(LC_ALL=C sort s.txt)

# Changes larger than the journal (20000 records, 8 MiB): a replace of
# 20005 lines (a record each), a sort and a deletion of 9 MB (one record).
# The change is made and the run says on the error stream that undo
# cannot take it back; [undo] refuses with 290 and the text stays whole.
yes a | head -n 20005 | sed 's/$/\r/' > many.txt
awk 'BEGIN { for (i = 0; i < 300000; i++) printf "line %06d of a text larger than the undo journal\r\n", (i * 7919) % 300000 }' > big.txt
large=("a replace of 20005 lines|many.txt|[c/a/b/*A]"
       "a sort of 9 MB|big.txt|[sort]"
       "a deletion of 9 MB|big.txt|[top][mark line][bottom][mark line][delete mark]")
for c in "${large[@]}"; do
  IFS='|' read -r what file macro <<< "$c"
  cp "$file" in.txt
  printf 'def autoexec=%s[save][all quit]\n' "$macro" > run.pro
  timeout 120 scrivane /B /P=run.pro in.txt > out 2> err < /dev/null
  check "$what: the change is made" test $? -eq 0
  check "$what: the error stream says undo cannot take it back" grep -q '無法復原' err
  cp in.txt changed.txt
  cp "$file" in.txt
  printf '%s[undo]' "$macro" > undo.mac
  timeout 120 scrivane --headless undo.mac in.txt > out 2> err < /dev/null
  check "$what, then [undo]: refused with error 290" grep -qx 'error 290' out
  # The report prints the document's lines after a header line.
  sed -n '/^== /,/^current /p' out | sed '1d;$d' > shown.txt
  check "$what, then [undo]: the text is the changed text, whole" \
    test "$(tr -d '\r' < changed.txt)" = "$(cat shown.txt)"
done

# Nothing to take back: [undo] changes nothing and fails nothing.
printf 'one\r\n' > t.txt
printf '[undo]' > nothing.mac
timeout 60 scrivane --headless nothing.mac t.txt > out 2> err < /dev/null
check "an [undo] with nothing to take back is no error" grep -qx 'error 0' out

echo "$failures failure(s)"
[ "$failures" -eq 0 ]
