#!/usr/bin/env bash
# The editor without a window, as the README shows it and as a user first
# tries it: the README's batch examples run as printed; a /D= of two
# commands does not quit and the message says what to do; a [save] of a
# modified NONAME reports its failure instead of ending quietly; a save
# never writes over what another program changed, nor over a file with a
# line longer than the limit; a save to another name leaves the document
# modified; a killed save's temporary file goes with the next save; a file
# it cannot open, or that is not text, fails the run and is named with the
# reason, and the files named after it are still opened; a profile or macro
# file that is a device, a pipe or too large is refused naming the reason;
# [cal] of a division by zero and [getini] of a huge file; a headless run
# draws boxes as a batch run does; a stray Big5 lead byte in a [do] header
# ends the run with an error; XML values with "&" or a control byte; a key
# without a macro and an unknown command, also one inside [autoexec], are
# named; a line motion that finds nothing says so.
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

# Another program changes the file after the run read it: the save is
# refused with a message naming the file, the run ends with status 1 and
# the other program's text stays. Any change counts: new text, an older copy
# put back with its older time, a same-sized file of the same time renamed
# over it.
printf 'two\r\n' > older.txt
touch -d 2000-01-01 older.txt
changes=("new text|theirs|printf 'theirs\\r\\n' > f7.txt"
         "an older copy put back|two|cp -p older.txt f7.txt"
         "another file renamed over it|two|printf 'two\\r\\n' > new.tmp; touch -r f7.txt new.tmp; mv new.tmp f7.txt")
printf 'def autoexec=[cursor data][top]"X"[win /WAIT /bin/sh change.sh][save][all quit]\n' > change.pro
for change in "${changes[@]}"; do
  IFS='|' read -r what theirs script <<< "$change"
  printf 'one\r\n' > f7.txt
  touch -d 2020-01-01 f7.txt
  printf '%s\n' "$script" > change.sh
  timeout 60 scrivane /B /P=change.pro f7.txt > out 2> err < /dev/null
  check "changed on disk ($what): the batch run ends with status 1" test $? -eq 1
  check "changed on disk ($what): the message names the file" grep -q "f7.txt: .*其他程式" err
  check "changed on disk ($what): the other program's text stays" grep -qx "$theirs"$'\r' f7.txt
done
printf 'one\r\n' > f7.txt
printf '' > change.sh
timeout 60 scrivane /B /P=change.pro f7.txt > out 2> err < /dev/null
check "unchanged on disk: the batch run saves and ends with status 0" test $? -eq 0
check "unchanged on disk: the file holds the edit" grep -q '^Xone' f7.txt

# A line longer than the line limit would be written back cut in two: the
# file opens read-only, the message names the line, a save over it fails
# and leaves the file as it was.
{ printf 'short\r\n'; head -c 5000 /dev/zero | tr '\0' a; printf '\r\nend\r\n'; } > long.txt
cp long.txt long.orig
printf "[e long.txt][line 1]'X'[save]" > m.pro
timeout 60 scrivane --headless m.pro > out 2> err < /dev/null
check "a long line: the save fails with error 251" grep -q '^error 251' out
check "a long line: the file stays as it was" cmp -s long.txt long.orig
printf 'def autoexec=[cursor data][top]"X"[save][all quit]\n' > long.pro
timeout 60 scrivane /B /P=long.pro long.txt > out 2> err < /dev/null
check "a long line: the batch run ends with status 1" test $? -eq 1
check "a long line: the message names line 2" grep -q 'long.txt 第 2 行超過 4095' err
check "a long line: the batch run leaves the file as it was" cmp -s long.txt long.orig

# A save to another name, also one that differs only in case, writes that
# file and leaves the document modified and its own file as it was.
for other in other.txt B.txt; do
  printf 'one\r\n' > b.txt
  rm -f "$other"
  printf "[e b.txt][line 1]'X'[save %s]" "$other" > m.pro
  timeout 60 scrivane --headless m.pro > out 2> err < /dev/null
  check "[save $other]: written" grep -q '^Xone' "$other"
  check "[save $other]: b.txt stays as it was" grep -q '^one' b.txt
  check "[save $other]: the document stays modified" grep -q 'b.txt (modified)' out
done

# What a save killed a moment ago left beside the file goes with the next
# save, even one started within the same second.
printf 'one\r\n' > s.txt
sh -c 'exit 0' & wait $!
dead=$!
until [ "$(date +%N | cut -c1)" = 0 ]; do sleep 0.01; done
printf 'half' > ".s.txt.scrivane-tmp.$dead.Ab12Cd"
touch -d "@$(date +%s)" ".s.txt.scrivane-tmp.$dead.Ab12Cd"
printf "[e s.txt][line 1]'X'[save]" > m.pro
timeout 60 scrivane --headless m.pro > out 2> err < /dev/null
check "a save removes a killed save's temporary file of the same second" test ! -e ".s.txt.scrivane-tmp.$dead.Ab12Cd"

# A file a batch run was given and could not open fails the run: status 1,
# and the message names the file and why, before any advice.
mkfifo pipe
printf 'one\r\n' > h.txt
unreadable_case=
if [ "$(id -u)" -ne 0 ]; then
  printf 'secret\r\n' > locked.txt && chmod 000 locked.txt
  unreadable_case='locked.txt|Permission denied'
fi
while IFS='|' read -r given why; do
  [ -n "$given" ] || continue
  timeout 60 scrivane /B "/D=[all quit]" "$given" > out 2> err < /dev/null
  check "a batch run given $given that cannot open it ends with status 1" test $? -eq 1
  check "the message names $given and says why ($why)" grep -q "^scrivane: $given: .*($why" err
done <<CASES
pipe|not a regular file
h.txt/x.txt|Not a directory
$unreadable_case
CASES
timeout 60 scrivane /B /P=missing.pro "/D=[all quit]" > out 2> err < /dev/null
check "a batch run with a missing /P= profile ends with status 1" test $? -eq 1
check "the first message names the profile: 找不到巨集檔" \
  test "$(head -n 1 err)" = "scrivane: missing.pro: 找不到巨集檔 (No such file or directory)"
# Without a /D= that quits, the run says the profile was not run, not how to
# write a start-up that quits.
timeout 60 scrivane /B /P=missing.pro g.txt > out 2> err < /dev/null
check "a missing /P= profile without a quit: status 1" test $? -eq 1
check "a missing /P= profile without a quit: named, then said not run" test "$(cat err)" = \
  "$(printf 'scrivane: missing.pro: 找不到巨集檔 (No such file or directory)\nscrivane: the profile of /P= was not run; name one that can be read')"

# A profile (/P=) or --headless macro file that is a device, a pipe or too
# large is refused at once, naming the file and the reason: /dev/zero would
# never end, a pipe would wait for a writer.
truncate -s 65M huge.pro
while IFS='|' read -r given why; do
  timeout 60 scrivane /B "/P=$given" "/D=[all quit]" > out 2> err < /dev/null
  check "/P=$given: status 1" test $? -eq 1
  check "/P=$given: the first message names it and why ($why)" \
    test "$(head -n 1 err)" = "scrivane: $given: 巨集檔無法開啟 ($why)"
  timeout 60 scrivane --headless "$given" h.txt > out 2> err < /dev/null
  check "--headless $given: status 2" test $? -eq 2
  check "--headless $given: names it and why ($why)" grep -q "^scrivane: .*$given: $why" err
done <<CASES
/dev/zero|not a regular file (device, pipe or socket)
pipe|not a regular file (device, pipe or socket)
huge.pro|larger than 67108864 bytes
CASES
rm -f huge.pro

# One file of the start that cannot be opened does not drop those after
# it: they are opened, the run ends with status 1 naming it.
printf 'zero\r\n' > f0.txt
printf 'two\r\n' > f2.txt
printf 'def autoexec=[cursor data][top]"Z"[save][all quit]\n' > last.pro
timeout 60 scrivane /B /P=last.pro f0.txt /dev/zero f2.txt > out 2> err < /dev/null
check "a bad file amid the start's files: status 1" test $? -eq 1
check "a bad file amid the start's files: it is named with the reason" \
  grep -q "^scrivane: /dev/zero: .*(not a regular file" err
check "a bad file amid the start's files: the one after it was opened (and saved)" test "$(cat f2.txt)" = $'Ztwo\r'
check "a bad file amid the start's files: the one before it is untouched" test "$(cat f0.txt)" = $'zero\r'
printf '[%%ok=1]' > ok.pro
timeout 60 scrivane --headless ok.pro f0.txt /dev/zero missing.txt > out 2> err < /dev/null
check "--headless with a bad file amid the files: status 1" test $? -eq 1
check "--headless: the bad file is named with the reason" grep -q "^scrivane: /dev/zero: .*(not a regular file" err
check "--headless: the file after it was opened" grep -q "^== .*missing.txt" out
check "--headless: the macro ran" grep -qx '%ok=1' out

# A file that is not text (CR alone ends its lines, or it is UTF-16) goes
# to the hex editor, a window a batch run has nobody to show: the run names
# the file, says it was not opened and why, ends with status 1 and leaves
# the file as it was.
printf 'one\rtwo\r' > cr.txt
printf '\377\376o\000n\000e\000\r\000\n\000' > u16.txt
printf '\377\376\055\116\207\145' > u16short.txt  # 中文: no zero byte at all
cp cr.txt cr.before && cp u16.txt u16.before && cp u16short.txt u16short.before
while IFS='|' read -r given why; do
  timeout 60 scrivane /B "/D=[all save]" "$given" > out 2> err < /dev/null
  check "a batch run given $given ($why) ends with status 1" test $? -eq 1
  check "the message names $given, says it was not opened and why" \
    grep -q "^scrivane: $given: .*檔案沒有開啟 ($why)" err
  check "$given is as it was" cmp -s "$given" "${given%.txt}.before"
done <<CASES
cr.txt|line ends of CR alone
u16.txt|UTF-16 text
u16short.txt|UTF-16 text
CASES

# [cal] of a division by zero gives 0, and the macro goes on.
printf '[cal 10/0][%%r=%%CalResult][%%after=1]' > cal.pro
timeout 60 scrivane --headless cal.pro > out 2> err < /dev/null
check "[cal 10/0] is no error" grep -qx 'error 0' out
check "[cal 10/0] gives 0" grep -qx "%r='0'" out
check "the macro went on after [cal 10/0]" grep -qx '%after=1' out

# [getini] of a settings file far too large to read is an error naming it.
truncate -s 65M huge.ini
printf '[getini %s,S,K]' "$work/huge.ini" > getini.pro
timeout 60 scrivane --headless getini.pro > out 2> err < /dev/null
check "[getini] of a 65 MB file fails" test $? -eq 1
check "the message names the file and its size limit" grep -q "huge.ini: larger than 67108864 bytes" err

# A headless run edits as a batch run does: the same box, its column lines
# two-byte glyphs two columns apart.
printf '[e box1.txt][box 3 2 4 1][save]' > box.pro
timeout 60 scrivane --headless box.pro > out 2> err < /dev/null
check "a headless run draws a box" test $? -eq 0
printf 'def autoexec=[e box2.txt][box 3 2 4 1][save][all quit]\n' > boxb.pro
timeout 60 scrivane /B /P=boxb.pro > out 2> err < /dev/null
check "a batch run draws the box" test $? -eq 0
check "both runs draw the same box" cmp -s box1.txt box2.txt
check "the box's column lines stand in two-column cells" \
  bash -c "sed -n 2p box1.txt | iconv -f CP950 -t UTF-8 | grep -q '^│    │    │'"

# A stray lead byte before the ";" of a [do] header leaves the ";" as it
# is: the header is refused with an error instead of a loop that never
# ends. The time limit only stops a run that hangs.
printf '[do %%i=0;%%i<3\xBD;%%i=%%i+1][end]' > loop.pro
timeout 60 scrivane --headless loop.pro > out 2> err < /dev/null
check "a headless [do] with a stray lead byte ends with an error" test $? -eq 1
printf 'def autoexec=[do %%i=0;%%i<3\xBD;%%i=%%i+1][end][all quit]\n' > loopb.pro
timeout 60 scrivane /B /P=loopb.pro > out 2> err < /dev/null
check "a batch run of it ends with status 1" test $? -eq 1

# XML values: "&" is written as an entity; a value the file cannot hold
# fails the batch run and leaves the file as it was.
printf '<r>\r\n   <s>x</s>\r\n</r>\r\n' > v.xml
cp v.xml v0.xml
printf 'def autoexec=[xml.load v.xml][xml.locate s][xml.replace a&c][xml.save][all quit]\n' > amp.pro
timeout 60 scrivane /B /P=amp.pro > out 2> err < /dev/null
check "a value with & is saved" test $? -eq 0
check "it is written as an entity" grep -q '<s>a&amp;c</s>' v.xml
cp v0.xml v.xml
printf 'def autoexec=[xml.load v.xml][xml.locate s][xml.replace "a\tb"][xml.save][all quit]\n' > tab.pro
timeout 60 scrivane /B /P=tab.pro > out 2> err < /dev/null
check "a value the file cannot hold fails the batch run" test $? -eq 1
check "the refusal is named" grep -q 'XML' err
check "the file stays as it was" cmp -s v.xml v0.xml

# A batch run names what went wrong as the window and --headless do: a
# key without a macro, an unknown command.
printf 'one\r\n' > k.txt
printf 'def autoexec=[key f11][all quit]\n' > nokey.pro
timeout 60 scrivane /B /P=nokey.pro k.txt > out 2> err < /dev/null
check "a batch run names the key without a macro" grep -q 'f11' err
timeout 60 scrivane /B "/D=[nosuchcmd]" k.txt > out 2> err < /dev/null
check "a batch run names the unknown command" grep -q 'nosuchcmd' err
# So is one inside [autoexec], though a profile without [autoexec] is no
# error at all.
printf 'def autoexec=[nosuchcmd][all quit]\n' > unknown.pro
timeout 60 scrivane /B /P=unknown.pro k.txt > out 2> err < /dev/null
check "a batch run names the unknown command inside [autoexec]" grep -q 'nosuchcmd' err
printf 'def other=[nosuchcmd]\n' > noauto.pro
timeout 60 scrivane /B /P=noauto.pro k.txt > out 2> err < /dev/null
check "a missing [autoexec] is not named" bash -c "! grep -qF '[autoexec]' err"

# A line motion that finds no line below ends the run with its message,
# which names no text (there was none to look for).
printf 'one\r\ntwo\r\n' > n.txt
printf '[top][find blank line]' > find.pro
timeout 60 scrivane --headless find.pro n.txt > out 2> err < /dev/null
check "a line motion that finds nothing ends with error 198" grep -qx 'error 198' out
check "its message names no text" grep -qx 'scrivane: Not found below' err

if [ "$failures" -ne 0 ]; then echo "$failures failed"; exit 1; fi
echo "all passed"
