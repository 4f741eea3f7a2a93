#!/usr/bin/env bash
# Commands in runs without a window (/B and --headless), each in a fresh
# process as the user runs them, keep their word: [insert] reads a file as
# [e] does (a UTF-8 or GB file converted to Big5, a file that is no text or
# whose characters Big5 cannot carry refused, a long line or a NUL byte cut
# or left out and said), a long line's message names the TAB that made it
# long, messages carry no window caption, [txttoword] without a converter
# fails the run and says why, a refused [xml.save] fails, [mdelay] waits,
# [faxdialog P] without a number says so and fails, and [loaddbf] and
# [loadwks] of a damaged file or one of another kind say it is damaged.
# Usage: command_reports_test.sh BIN_DIR
set -uo pipefail
bin=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY
export LC_ALL=C.UTF-8
failures=0
check() {  # check DESCRIPTION COMMAND...
  if "${@:2}"; then echo "ok: $1"; else echo "FAILED: $1"; failures=$((failures + 1)); fi
}
# batch MACRO FILE...: a /B run whose start-up runs MACRO; its status in
# $status, what it said in err. PATH is the caller's, or what RUN_PATH says.
batch() {
  printf 'def autoexec=%s\n' "$1" > "$work/job.pro"
  (cd "$work" && timeout 60 env HOME="$work" SCRIVANE_HOME="$work/home" TMPDIR="$work" PATH="${RUN_PATH:-$PATH}" \
     "$bin/scrivane" /B /P=job.pro "${@:2}" > "$work/out" 2> "$work/err" < /dev/null)
  status=$?
}
# headless MACRO: the same as a --headless run.
headless() {
  printf '%s' "$1" > "$work/m.pro"
  (cd "$work" && timeout 60 env HOME="$work" SCRIVANE_HOME="$work/home" TMPDIR="$work" PATH="${RUN_PATH:-$PATH}" \
     "$bin/scrivane" --headless "$work/m.pro" > "$work/out" 2> "$work/err" < /dev/null)
  status=$?
}
said() { grep -qF -- "$1" "$work/err"; }
not_said() { ! grep -qF -- "$1" "$work/err"; }
big5() { printf '%b' "$1" | iconv -f UTF-8 -t CP950; }
is_bytes() { cmp -s "$1" <(big5 "$2"); }  # is_bytes FILE UTF8-TEXT: FILE holds the text in Big5
cd "$work" || exit 1
mkdir home

# [insert] as [e] reads: the file's encoding converted to Big5.
doc() { big5 '第一行\r\n' > doc.txt; }
printf '中文UTF8內容\n' > u8.txt
printf '简体中文的内容和发展。\r\n' | iconv -f UTF-8 -t GBK > gb.txt
for file in u8.txt gb.txt; do
  doc
  batch "[e doc.txt][bottom][insert $file][save][all quit]"
  check "[insert $file]: the run ends well" test "$status" -eq 0
  expected=$([ "$file" = u8.txt ] && echo '第一行\r\n中文UTF8內容\r\n' || echo '第一行\r\n簡體中文的內容和發展。\r\n')
  check "[insert $file]: its text is saved as Big5" is_bytes doc.txt "$expected"
done

# A file that is no text, or whose text Big5 cannot carry, is not put in:
# the run fails naming it and the document stays as it was.
printf 'abc\0def\r\n' > nul.bin
printf 'smile \xf0\x9f\x98\x80 here\n' > emoji.txt
for case in "nul.bin|不是文字檔，沒有插入" "emoji.txt|emoji.txt 第 1 行有沒有 Big5 碼的字，沒有插入"; do
  IFS='|' read -r file message <<< "$case"
  doc
  batch "[e doc.txt][bottom][insert $file][save][all quit]"
  check "[insert $file]: the run fails" test "$status" -eq 1
  check "[insert $file]: said" said "$message"
  check "[insert $file]: names the file" said "$file"
  check "[insert $file]: the document is not changed" is_bytes doc.txt '第一行\r\n'
done

# A line longer than the line limit goes in cut in two, a NUL byte past
# the text test's sample goes in left out; each is said, naming the line.
head -c 5000 /dev/zero | tr '\0' 'x' > long.txt
printf '\r\n' >> long.txt
{ for i in $(seq 150); do printf '%060d\r\n' 0; done; printf 'b\0c\r\n'; } > late.txt
doc
batch "[e doc.txt][bottom][insert long.txt][save][all quit]"
check "[insert] of a long line: the run ends well" test "$status" -eq 0
check "[insert] of a long line: said, naming the line" said "long.txt 第 1 行超過 4095 個位元組，已斷成兩行插入"
check "[insert] of a long line: its bytes are all there, cut once" \
  test "$(tr -d 'x' < doc.txt | iconv -f CP950 -t UTF-8)" = "$(printf '第一行\r\n\r\n\r\n')" -a \
       "$(tr -cd 'x' < doc.txt | wc -c)" -eq 5000
doc
batch "[e doc.txt][bottom][insert late.txt][save][all quit]"
lines=$(wc -l < late.txt)
check "[insert] of a late NUL byte: the run ends well" test "$status" -eq 0
check "[insert] of a late NUL byte: said, naming the line" said "late.txt 第 $lines 行有 NUL 位元組"
check "[insert] of a late NUL byte: the line is in without it" grep -qa "^bc"$'\r'"\$" doc.txt

# A line the TAB's blanks take past the limit: the message says so, and no
# message carries a window's caption.
{ head -c 4090 /dev/zero | tr '\0' 'x'; printf '\tz\r\n'; } > ftab.txt
batch "[e ftab.txt][all quit]"
check "[e] of a line long by its TAB: said, naming the TAB" said "ftab.txt 第 1 行的 TAB 展開成空白後超過 4095 個位元組"
check "[e] of a line long by its TAB: no caption before the message" not_said "Scrivane|"
check "[e] of a line long by its TAB: the file is not changed" \
  test "$(tr -d 'x' < ftab.txt | od -An -c | tr -d ' \n')" = '\tz\r\n'

# [txttoword] without a converter (none on the PATH): the run fails and
# says why, naming the target; --headless says it too.
mkdir nothing
printf 'text\r\n' > w.txt
RUN_PATH=$work/nothing batch "[txttoword w.txt w.doc][all quit]"
check "[txttoword] without a converter: the batch run fails" test "$status" -eq 1
check "[txttoword] without a converter: said, naming the target" said "[txttoword] w.doc: 沒有可用的 Word 轉換程式"
check "[txttoword] without a converter: no caption before the message" not_said "Scrivane|"
check "[txttoword] without a converter: no file" test ! -e w.doc
RUN_PATH=$work/nothing headless "[txttoword w.txt w.doc]"
check "[txttoword] without a converter, --headless: said" said "沒有可用的 Word 轉換程式"

# [xml.save] that refuses (a tree that lost text) leaves the error set and
# fails a batch run; the file stays.
printf '<a>lost<b>1</b></a>\r\n' > mixed.xml
batch "[xml.load mixed.xml][xml.save][all quit]"
check "a refused [xml.save]: the batch run fails" test "$status" -eq 1
check "a refused [xml.save]: said" said "mixed.xml"
check "a refused [xml.save]: the file stays" test "$(cat mixed.xml)" = "$(printf '<a>lost<b>1</b></a>\r\n')"
headless "[xml.load mixed.xml][xml.save][%e=%Error]"
check "a refused [xml.save]: %Error is set" grep -qx '%e=1' out

# [mdelay] waits, sound on, in both runs.
for run in batch headless; do
  start=$(date +%s%N)
  if [ "$run" = batch ]; then batch "[set sound on][mdelay 1500][all quit]"; else headless "[set sound on][mdelay 1500]"; fi
  took=$((($(date +%s%N) - start) / 1000000))
  check "[mdelay 1500] in a $run run: ends well" test "$status" -eq 0
  check "[mdelay 1500] in a $run run: waited (${took} ms)" test "$took" -ge 1500
done

# [faxdialog P] without a fax number: said, and the run fails.
doc
headless "[e doc.txt][faxdialog P]"
check "[faxdialog P] without a number, --headless: the run fails" test "$status" -eq 1
check "[faxdialog P] without a number, --headless: said" said "必須輸入傳真號碼，或是傳真號碼清單檔"
batch "[e doc.txt][faxdialog P][all quit]"
check "[faxdialog P] without a number, batch: the run fails" test "$status" -eq 1
check "[faxdialog P] without a number, batch: said" said "必須輸入傳真號碼，或是傳真號碼清單檔"

# [loaddbf] and [loadwks] of a damaged file or one of another kind: error
# 27 as before, and the file named as damaged; a table shorter than its
# header says shows the records it holds.
/usr/bin/python3 - <<'EOF'
import struct
fields = [(b"NAME", b"C", 6)]
header_length = 32 + 32 * len(fields) + 1
record_length = 1 + sum(f[2] for f in fields)
def table(claimed, records):
    head = struct.pack("<B3BIHH20x", 3, 99, 1, 1, claimed, header_length, record_length)
    for name, kind, length in fields:
        head += name.ljust(11, b"\0") + kind + b"\0" * 4 + bytes([length, 0]) + b"\0" * 14
    head += b"\r"
    return head + b"".join(b" " + r.ljust(6) for r in records)
open("short.dbf", "wb").write(table(100, [b"alpha", b"beta", b"gamma"]))
open("whole.dbf", "wb").write(table(3, [b"alpha", b"beta", b"gamma"]))
EOF
printf 'just some text, no table\r\n' > text.dbf
printf 'just some text, no sheet\r\n' > text.wks
headless "[loaddbf whole.dbf]"
check "[loaddbf] of a whole table: no error" grep -q '^error 0' out
# (--headless speaks English.)
cases=("[loaddbf text.dbf]|text.dbf is damaged, or not a dBASE table"
       "[loaddbf short.dbf]|short.dbf is damaged: its header says 100 records, and the file holds 3"
       "[loadwks text.wks]|text.wks is damaged, or not a Lotus worksheet")
for case in "${cases[@]}"; do
  IFS='|' read -r macro message <<< "$case"
  headless "$macro"
  check "$macro: error 27" grep -q '^error 27' out
  check "$macro: said damaged" said "$message"
  check "$macro: not said as a file that cannot be opened" not_said "The file cannot be opened"
done
headless "[loaddbf short.dbf]"
check "[loaddbf] of a short table: the records it holds are shown" grep -q 'gamma' out

if [ "$failures" -ne 0 ]; then echo "$failures failed"; exit 1; fi
echo "all passed"
