#!/usr/bin/env bash
# Saving as a user, and an attacker, would try it: each case a fresh editor
# run without a window. The sweep of what killed saves left takes only the
# editor's own temporaries, never a file of the user's; the check for a file
# changed on disk guards the file whatever name reaches it and sees a
# rewrite whose modification time was put back; of two editors saving one
# file at once exactly one wins; a save keeps the file's access list,
# extended attributes and group and never opens it to more users; a save
# in place whose backup cannot be made is refused; a link to a file not
# made yet gets its file and stays a link; and a save the system refuses
# names the reason. Cases that need root (another user, chattr, mounts) or a file
# system with access lists and attributes are skipped, saying so, elsewhere.
# Usage: saving_test.sh BIN_DIR
set -uo pipefail
bin=$(cd "$1" && pwd)
work=$(mktemp -d)
cleanup() {
  chattr -i -a "$work"/*.txt 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
unset DISPLAY WAYLAND_DISPLAY
export HOME=$work SCRIVANE_HOME=$work/home TMPDIR=$work PATH="$bin:$PATH"
failures=0
check() {  # check DESCRIPTION COMMAND...
  if "${@:2}"; then echo "ok: $1"; else echo "FAILED: $1"; failures=$((failures + 1)); fi
}
skip() { echo "skipped: $1"; }
cd "$work" || exit 1
root=false
[ "$(id -u)" -eq 0 ] && root=true
# A case run as the user nobody must reach its folder inside this one.
$root && chmod 0755 "$work"
mkdir -p home

# batch JOB FILE...: runs the profile line JOB with the files; status in
# $status, messages in err.
batch() {
  printf 'def autoexec=%s\n' "$1" > job.pro
  timeout 120 scrivane /B /P=job.pro "${@:2}" > out 2> err < /dev/null
  status=$?
}
edit_and_save='[cursor data][top]"X"[save][all quit]'
# The message texts (Chinese, as the run prints them), by number.
text_260='讀入後已被其他程式改過'
text_51='磁碟空間不足'
text_270='檔案不允許修改'
text_271='檔案系統是唯讀掛載'
text_272='要存入的目錄不存在'
text_273='無法建立備份'
text_263='不是文字檔'
text_274='檔尾記號'
text_277='另一個存檔正在寫入這個檔案'

# --- The sweep of leftover temporaries -------------------------------------
# The issue's own files: a user's backup and old version whose names look
# like a temporary of the older form stay; so do a temporary of a living
# editor, a link and another user's file with our mark. A killed save's own
# temporary goes.
printf 'one\r\ntwo\r\n' > s.txt
printf 'my backup\n' > .s.txt.2024.backup
printf 'old\n' > .s.txt.1999.oldver
sh -c 'exit 0' & wait $!
dead=$!
sleep 600 & alive=$!
printf 'half' > ".s.txt.scrivane-tmp.$dead.Ab12Cd"
printf 'in flight' > ".s.txt.scrivane-tmp.$alive.Ef34Gh"
ln -s s.txt ".s.txt.scrivane-tmp.$dead.Ln56Ks"
if $root; then
  printf 'theirs' > ".s.txt.scrivane-tmp.$dead.Ot78Hr"
  chown nobody ".s.txt.scrivane-tmp.$dead.Ot78Hr"
fi
touch -h -d '2 days ago' .s.txt.*
printf 'def autoexec=[e s.txt][line 1]"X"[save][all quit]\r\n' > j.pro
timeout 120 scrivane /B /P=j.pro > out 2> err < /dev/null
check "sweep: the save itself went through" grep -q '^Xone' s.txt
check "sweep: the user's .s.txt.2024.backup stays whole" test "$(cat .s.txt.2024.backup)" = "my backup"
check "sweep: the user's .s.txt.1999.oldver stays whole" test "$(cat .s.txt.1999.oldver)" = "old"
check "sweep: a killed save's own temporary goes" test ! -e ".s.txt.scrivane-tmp.$dead.Ab12Cd"
check "sweep: a living editor's temporary stays" test -e ".s.txt.scrivane-tmp.$alive.Ef34Gh"
check "sweep: a link with our mark stays" test -L ".s.txt.scrivane-tmp.$dead.Ln56Ks"
if $root; then
  check "sweep: another user's file with our mark stays" test -e ".s.txt.scrivane-tmp.$dead.Ot78Hr"
else
  skip "another user's file with our mark needs root"
fi
kill "$alive" 2>/dev/null
wait "$alive" 2>/dev/null
rm -f .s.txt.*

# --- Changed on disk, whatever name reaches the file -------------------------
# The document is f.txt; another program changes the file while the run
# waits; the save goes through a symbolic link, a hard link or the name
# itself. Each such save is refused, the run ends with status 1 and the
# other program's text stays. A rewrite in place of the same size with the
# old modification time put back is a change too (its change time moved).
while IFS='~' read -r what job change theirs; do
  rm -f f.txt lf.txt hf.txt keep
  printf 'one\r\n' > f.txt
  ln -s f.txt lf.txt
  ln f.txt hf.txt
  touch -d 2020-01-01 f.txt
  printf '%s\n' "$change" > change.sh
  batch "[cursor data][top]\"X\"[win /WAIT /bin/sh change.sh]$job" f.txt
  check "changed on disk, $what: status 1" test "$status" -eq 1
  check "changed on disk, $what: the message names the file" grep -q "f.txt: .*$text_260" err
  check "changed on disk, $what: the other program's text stays" test "$(head -c 3 f.txt)" = "$theirs"
done <<'CASES'
[save lf.txt] through a symbolic link~[save lf.txt][all quit]~printf 'new\r\n' > f.txt~new
[file lf.txt] through a symbolic link~[file lf.txt][all quit]~printf 'new\r\n' > f.txt~new
[save hf.txt] through a hard link~[save hf.txt][all quit]~printf 'new\r\n' > f.txt~new
a rewrite with its time put back~[save][all quit]~cp -p f.txt keep; printf 'ONE' | dd of=f.txt conv=notrunc 2>/dev/null; touch -r keep f.txt~ONE
the same through a symbolic link~[save lf.txt][all quit]~cp -p f.txt keep; printf 'ONE' | dd of=f.txt conv=notrunc 2>/dev/null; touch -r keep f.txt~ONE
CASES
# Unchanged, a save through the link writes the file, and the next save
# under the document's own name sees its own text, not a change.
rm -f f.txt lf.txt
printf 'one\r\n' > f.txt
ln -s f.txt lf.txt
batch '[cursor data][top]"X"[save lf.txt][top]"Y"[save][all quit]' f.txt
check "unchanged, [save lf.txt] then [save]: status 0" test "$status" -eq 0
check "unchanged, [save lf.txt] then [save]: both edits written" test "$(head -c 5 f.txt)" = "XYone"
check "unchanged, [save lf.txt]: the link stays a link" test -L lf.txt

# --- Two editors saving one file at once ---------------------------------
# Both load a 2.3 MB file, type a letter of their own at its top, wait
# for each other and save at the same moment. Exactly one saves (status 0)
# and its whole text is the file; the other is refused with status 1,
# naming the file: another save is writing it, or (once that save is in)
# it was changed on disk. Twenty times.
yes 'a line of the shared file, long enough to take a moment to save' | head -n 36000 | sed 's/$/\r/' > shared.orig
cat > wait.sh <<'EOF'
touch "ready.$1"
i=0
while [ ! -e go ] && [ "$i" -lt 3000 ]; do sleep 0.01; i=$((i + 1)); done
EOF
for who in A B; do
  printf 'def autoexec=[cursor data][top]"%s"[win /WAIT /bin/sh wait.sh %s][save][all quit]\n' "$who" "$who" > "race$who.pro"
done
one_winner=0 whole=0 refused=0 runs=20
for run in $(seq "$runs"); do
  cp shared.orig shared.txt
  rm -f go ready.A ready.B
  timeout 300 scrivane /B /P=raceA.pro shared.txt > outA 2> errA < /dev/null & a=$!
  timeout 300 scrivane /B /P=raceB.pro shared.txt > outB 2> errB < /dev/null & b=$!
  i=0
  while { [ ! -e ready.A ] || [ ! -e ready.B ]; } && [ "$i" -lt 6000 ]; do sleep 0.01; i=$((i + 1)); done
  touch go
  wait "$a"; sa=$?
  wait "$b"; sb=$?
  winner=
  if [ "$sa" -eq 0 ] && [ "$sb" -eq 1 ]; then winner=A loser=B; fi
  if [ "$sa" -eq 1 ] && [ "$sb" -eq 0 ]; then winner=B loser=A; fi
  [ -n "$winner" ] || { echo "run $run: statuses $sa and $sb"; continue; }
  one_winner=$((one_winner + 1))
  { printf '%s' "$winner"; cat shared.orig; } | cmp -s - shared.txt && whole=$((whole + 1))
  grep -q "shared.txt: .*\($text_260\|$text_277\)" "err$loser" && refused=$((refused + 1))
done
check "two editors at once: exactly one saved in each of $runs runs" test "$one_winner" -eq "$runs"
check "two editors at once: the file is the winner's whole text in each run" test "$whole" -eq "$runs"
check "two editors at once: the loser named the file and the refusal each time" test "$refused" -eq "$runs"
rm -f shared.* race*.pro ready.* go

# --- Access lists and extended attributes --------------------------------
# A file saved by rename keeps its ACL (the named user's entry, the
# group's own bits below the mask) and its user.* attribute; its mode and
# the group's rights stay what they were. A file without an ACL in a
# folder whose default ACL names a user gets no such entry from a save.
printf 'probe' > probe.txt
if setfacl -m u:nobody:rw probe.txt 2>/dev/null && setfattr -n user.probe -v 1 probe.txt 2>/dev/null; then
  # One as the issue made it (chmod after the entry), one whose mode shows
  # the mask (group rw-) while the group itself may only read.
  while IFS='|' read -r what setup; do
    rm -f acl.txt
    printf 'one\r\n' > acl.txt
    eval "$setup"
    getfacl -c acl.txt > acl.before 2>/dev/null
    getfattr -d -m - acl.txt > attr.before 2>/dev/null
    mode=$(stat -c %a acl.txt) inode=$(stat -c %i acl.txt)
    rm -rf home/state/backup
    batch "$edit_and_save" acl.txt
    check "ACL ($what): saved" test "$status" -eq 0 -a "$(head -c 4 acl.txt)" = "Xone"
    check "ACL ($what): saved by rename (a new file)" test "$(stat -c %i acl.txt)" != "$inode"
    check "ACL ($what): the access list is the same" diff acl.before <(getfacl -c acl.txt 2>/dev/null)
    check "ACL ($what): the attributes are the same" diff attr.before <(getfattr -d -m - acl.txt 2>/dev/null)
    check "ACL ($what): the mode is the same ($mode)" test "$(stat -c %a acl.txt)" = "$mode"
    check "ACL ($what): the group may still only read" grep -qx 'group::r--' <(getfacl -c acl.txt 2>/dev/null)
    # The backup (by default in the state folder) is the old file itself,
    # for the user alone: mode 600 and no access list.
    bak=$(find home/state/backup -maxdepth 1 -type f -name 'acl.*')
    check "ACL ($what): the backup is the old text, the old file itself" \
      test -n "$bak" -a "$(cat "$bak" 2>/dev/null)" = $'one\r' -a "$(stat -c %i "$bak" 2>/dev/null)" = "$inode"
    check "ACL ($what): the backup is the user's alone" \
      test "$(stat -c %a "$bak" 2>/dev/null)" = 600 -a -z "$(getfacl -c "$bak" 2>/dev/null | grep -v '^user::\|^group::\|^other::')"
  done <<'CASES'
as the issue set it|setfattr -n user.x -v 1 acl.txt; setfacl -m u:nobody:rw acl.txt; chmod 640 acl.txt
the mode showing the mask|setfattr -n user.x -v 1 acl.txt; setfacl -m u:nobody:rw,g::r acl.txt
CASES
  mkdir inherit
  setfacl -d -m u:nobody:rw inherit
  printf 'one\r\n' > inherit/plain.txt
  setfacl -b inherit/plain.txt
  batch "$edit_and_save" inherit/plain.txt
  check "a folder's default ACL: the saved file names no other user" \
    test "$status" -eq 0 -a -z "$(getfacl -c inherit/plain.txt 2>/dev/null | grep '^user:nobody')"
  # An attribute the user may not give a new file (only root may set
  # security.*): the file is written in place and keeps it.
  if $root && setfattr -n security.scrivane -v kept probe.txt 2>/dev/null &&
     setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups test -x "$bin/scrivane"; then
    mkdir -m 0777 own
    printf 'one\r\n' > own/sec.txt
    setfattr -n security.scrivane -v kept own/sec.txt
    chown nobody own/sec.txt
    inode=$(stat -c %i own/sec.txt)
    printf 'def autoexec=%s\n' "$edit_and_save" > own/job.pro
    (cd own && timeout 120 setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups \
       env HOME="$work/own" SCRIVANE_HOME="$work/own/home" scrivane /B /P=job.pro sec.txt > out 2> err < /dev/null)
    check "an attribute the user may not set: saved" test "$(head -c 4 own/sec.txt)" = "Xone"
    check "an attribute the user may not set: written in place" test "$(stat -c %i own/sec.txt)" = "$inode"
    check "an attribute the user may not set: kept" \
      test "$(getfattr --only-values -n security.scrivane own/sec.txt 2>/dev/null)" = kept
  else
    skip "an attribute only root may set needs root and security.* attributes"
  fi
else
  skip "this file system takes no ACL or user.* attribute (setfacl, setfattr)"
fi

# A set-group-ID folder gives a new file its own group: the saved file
# keeps the group it had.
if $root && getent group nogroup > /dev/null; then
  mkdir sgid
  chgrp nogroup sgid
  chmod 2775 sgid
  printf 'one\r\n' > sgid/g.txt
  chgrp root sgid/g.txt
  batch "$edit_and_save" sgid/g.txt
  check "a set-group-ID folder: saved, the group stays root" \
    test "$status" -eq 0 -a "$(stat -c %G sgid/g.txt)" = root
else
  skip "a set-group-ID folder of another group needs root and the group nogroup"
fi

# --- A save in place whose backup cannot be made -------------------------
# A file with a second name is written in place: with the backup folder
# impossible to make (a file stands where it would go), the save is
# refused, says why and leaves the file as it was. A file saved by rename
# goes on without the backup, as before. (A file-size limit is below.)
printf 'blocker' > blocker
printf '[AUTOBACKUP]\nTYPE=3\nPATH=%s\n' "$work/blocker/backup" > home/SCRIVANE.INI
for kind in in-place rename; do
  rm -f b.txt b2.txt
  printf 'one\r\n' > b.txt
  [ "$kind" = in-place ] && ln b.txt b2.txt
  batch "$edit_and_save" b.txt
  if [ "$kind" = in-place ]; then
    check "no backup folder, in place: status 1" test "$status" -eq 1
    check "no backup folder, in place: the message says why" grep -q "$text_273" err
    check "no backup folder, in place: the file stays" test "$(cat b.txt)" = $'one\r'
  else
    check "no backup folder, by rename: saved" test "$status" -eq 0 -a "$(head -c 4 b.txt)" = "Xone"
  fi
done
rm -f home/SCRIVANE.INI b.txt b2.txt

# --- A link to a file not made yet ----------------------------------------
# The link's file is made and the link stays a link, also at the end of a
# chain of links; a link into a folder that is not there is refused with a
# message, and nothing is made.
mkdir t
ln -s t/new.txt d1.txt
ln -s d4.txt d3.txt
ln -s t/new2.txt d4.txt
ln -s nodir/new.txt d2.txt
for case in d1.txt:t/new.txt d3.txt:t/new2.txt; do
  link=${case%%:*} file=${case#*:}
  batch '[cursor data]"typed"[save][all quit]' "$link"
  check "dangling $link: saved" test "$status" -eq 0
  check "dangling $link: its file $file was made" test "$(head -c 5 "$file" 2>/dev/null)" = typed
  check "dangling $link: still a link" test -L "$link"
done
check "dangling d3.txt: the middle link stays a link" test -L d4.txt
batch '[cursor data]"typed"[save][all quit]' d2.txt
check "a link into a missing folder: status 1" test "$status" -eq 1
check "a link into a missing folder: the message says why" grep -q "$text_272" err
check "a link into a missing folder: still a link" test -L d2.txt
check "a link into a missing folder: no folder made" test ! -e nodir

# --- The system's reason --------------------------------------------------
# An immutable file, an append-only one, a read-only file system and a
# disk that fills up while the new file is written: each save is refused
# with the reason named, and the file stays as it was.
if $root && printf 'one\r\n' > imm.txt && chattr +i imm.txt 2>/dev/null; then
  printf 'one\r\n' > app.txt
  chattr +a app.txt
  for name in imm.txt app.txt; do
    batch "$edit_and_save" "$name"
    check "$name: status 1" test "$status" -eq 1
    check "$name: the message names the reason (not permitted)" grep -q "$text_270" err
    check "$name: the file stays" test "$(cat "$name")" = $'one\r'
  done
  chattr -i imm.txt
  chattr -a app.txt
else
  skip "immutable and append-only files need root and chattr"
fi
# mounted CASE: runs the lines on stdin in a private mount namespace (the
# mounts go with it); mnt is a fresh folder there.
mounted() {
  mkdir -p mnt
  unshare -m --propagation private bash -e 2>>err.mount
}
if $root && echo 'mount -t tmpfs -o size=64k tmpfs mnt' | mounted; then
  # A read-only file system.
  mounted <<EOF
mount -t tmpfs -o size=256k tmpfs mnt
printf 'one\r\n' > mnt/ro.txt
mount -o remount,ro mnt
printf 'def autoexec=%s\n' '$edit_and_save' > job.pro
set +e
timeout 120 scrivane /B /P=job.pro mnt/ro.txt > out 2> err < /dev/null
echo \$? > status
cat mnt/ro.txt > ro.after
EOF
  check "a read-only file system: status 1" test "$(cat status)" -eq 1
  check "a read-only file system: the message names the reason" grep -q "$text_271" err
  check "a read-only file system: the file stays" test "$(cat ro.after)" = $'one\r'
  # A disk that fills while the new file is written: 40 KB on a 64 KB file
  # system, saved over with 62 KB. The space check counts the old file as
  # room (as for a save in place), so only the write itself runs out.
  head -c 61440 /dev/zero | tr '\0' 'n' | fold -w 60 | sed 's/$/\r/' > new.txt
  rm -f full.after
  mounted <<EOF
mount -t tmpfs -o size=64k tmpfs mnt
head -c 40960 /dev/zero | tr '\0' 'o' > mnt/full.txt
cp mnt/full.txt full.orig
printf 'def autoexec=[save %s][all quit]\n' mnt/full.txt > job.pro
set +e
timeout 120 scrivane /B /P=job.pro new.txt > out 2> err < /dev/null
echo \$? > status
cmp -s mnt/full.txt full.orig && echo same > full.after
ls -A mnt > full.left
EOF
  check "a full disk: status 1" test "$(cat status)" -eq 1
  check "a full disk: the message names the reason (no space)" grep -q "$text_51" err
  check "a full disk: the file stays" test "$(cat full.after 2>/dev/null)" = same
  check "a full disk: no temporary left" test -z "$(grep scrivane-tmp full.left)"
else
  skip "a read-only file system and a full disk need root and a private mount (unshare -m)"
fi

# --- Files with bytes a save would drop --------------------------------------
# A NUL byte, or a ^Z with more of the file after it, is not text, CR LF
# before it or not: the run refuses the file (263, its reason, status 1)
# and leaves it whole. So does a NUL past the text test's sample: the file
# opens read-only and the save is refused. A ^Z as the last byte is the old
# end-of-file mark, and a long line with no line end at all is text.
big5_line=$(head -c 1200 /dev/zero | tr '\0' 'x' | sed 's/xx/\xa4\xa4/g')
while IFS='|' read -r what name bytes verdict; do
  printf "$bytes" > "$name"
  cp "$name" "$name.orig"
  printf 'def autoexec=[e %s][cursor data][top]"X"[save][all quit]\r\n' "$name" > j.pro
  timeout 120 scrivane /B /P=j.pro > out 2> err < /dev/null
  status=$?
  if [ "$verdict" = refused ]; then
    check "$what: refused with status 1" test "$status" -eq 1
    check "$what: the file stays whole" cmp -s "$name" "$name.orig"
    check "$what: the run says why" grep -q "$text_263\|$text_274" err
  else
    check "$what: saved" test "$status" -eq 0 -a "$(head -c 1 "$name")" = X
  fi
  rm -f "$name" "$name.orig"
done <<CASES
a PNG whose head has CR LF before its first NUL|t.png|\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR\x00\x00\x00\x01|refused
a ^Z with text after it|z.txt|line one\r\nsecond\x1arest of the file\r\n|refused
a NUL inside a line|n.txt|ab\r\ncd\x00ef\r\n|refused
a ^Z as the last byte|e.txt|one\r\ntwo\r\n\x1a|saved
a 1,200-byte Big5 line with no line end|l.txt|$big5_line|saved
CASES
{ yes 'a line of plain text' | head -n 600 | sed 's/$/\r/'; printf 'late\000NUL\r\n'; } > late.txt
cp late.txt late.orig
batch "$edit_and_save" late.txt
check "a NUL past the sample: the save is refused" test "$status" -eq 1
check "a NUL past the sample: the file stays whole" cmp -s late.txt late.orig
check "a NUL past the sample: the message names its line" grep -q "late.txt .*601" err
rm -f late.txt late.orig

# --- Backups: names, the record, pruning ------------------------------------
# Each save's backup is a file of its own, even within one second; pruning
# takes the oldest of the editor's own backups only, proven by its record:
# the user's files in the backup folder (whatever their names), a backup
# the user changed since, and the file being saved stay, and are not
# counted. A stale temporary of a killed backup goes; a living one's stays.
bk=$work/bk
backups() { find "$bk" -maxdepth 1 -type f ! -name '.*' | sort; }
setup_backups() {  # setup_backups MAXFILENO
  rm -rf "$bk" home/state
  mkdir -p "$bk"
  printf '[AUTOBACKUP]\nTYPE=3\nPATH=%s\nMAXFILENO=%s\n' "$bk" "$1" > home/SCRIVANE.INI
}
setup_backups 200
printf 'original\r\n' > a.txt
mkdir -p d1 d2
printf 'one\r\n' > d1/a.txt
printf 'two\r\n' > d2/a.txt
batch '[cursor data][top]"X"[save]"Y"[save]"Z"[save][e d1/a.txt][top]"1"[save][e d2/a.txt][top]"2"[save][all quit]' a.txt
check "backups in one second: the run saved" test "$status" -eq 0 -a "$(cat a.txt)" = $'XYZoriginal\r'
check "backups in one second: one backup for each save" test "$(backups | wc -l)" -eq 5
for text in original Xoriginal XYoriginal one two; do
  check "backups in one second: \"$text\" is kept" grep -qlx "$text"$'\r' $(backups)
done

setup_backups 3
printf 'mine' > "$bk/mine.BAK"
printf 'notes' > "$bk/notes.bak"
printf 'old' > "$bk/x.2020-01-01-120000"
for i in $(seq -w 1 20); do printf 'look-alike' > "$bk/r.2025-01-01-0000$i.txt"; done
user_files=$(cd "$bk" && sha256sum * | sort)
sh -c 'exit 0' & wait $!
dead=$!
sleep 600 & alive=$!
printf 'half' > "$bk/.big.2026-12-16-173409.txt.scrivane-tmp.$dead.AsKzXY"
printf 'in flight' > "$bk/.big.2026-12-16-173409.txt.scrivane-tmp.$alive.Ef34Gh"
touch -d '2 days ago' "$bk"/.big.*
printf 'v0\r\n' > a.txt
batch '[cursor data][top][begin line]"1"[save][begin line]"2"[save][all quit]' a.txt
# The user changes the oldest of the editor's backups: it is no longer
# provably the editor's and must stay.
first=$(grep -l '^v0' "$bk"/a.* | head -n 1)
printf 'changed by me\r\n' >> "$first"
batch '[cursor data][top][begin line]"3"[save][begin line]"4"[save][begin line]"5"[save][begin line]"6"[save][all quit]' a.txt
check "pruning: the saves went through" test "$status" -eq 0 -a "$(head -c 6 a.txt)" = 654321
check "pruning: the user's files stay whole" test "$(cd "$bk" && sha256sum mine.BAK notes.bak x.2020-01-01-120000 r.* | sort)" = "$user_files"
check "pruning: the backup the user changed stays" grep -q 'changed by me' "$first"
own=$(grep -L 'changed by me' "$bk"/a.* | xargs cat | tr -d '\r' | sort | tr '\n' ' ')
check "pruning: the editor's own newest three are kept ($own)" test "$own" = "321v0 4321v0 54321v0 "
check "a killed backup's temporary goes" test ! -e "$bk/.big.2026-12-16-173409.txt.scrivane-tmp.$dead.AsKzXY"
check "a living editor's backup temporary stays" test -e "$bk/.big.2026-12-16-173409.txt.scrivane-tmp.$alive.Ef34Gh"
kill "$alive" 2>/dev/null
wait "$alive" 2>/dev/null
# The oldest of the editor's own backups saved in place (through a hard
# link): its save's own backup does not prune it. And a look-alike of the
# user's saved there is saved and stays.
oldest=$(grep -l '^321v0' "$bk"/a.*)
ln "$oldest" "$work/hard.txt"
batch '[cursor data][top]"H"[save][all quit]' "$oldest"
check "saving the oldest backup in place: saved and still there" test "$status" -eq 0 -a "$(head -c 6 "$oldest" 2>/dev/null)" = H321v0
batch '[cursor data][top]"E"[save][all quit]' "$bk/r.2025-01-01-000001.txt"
check "saving a file in the backup folder: saved" test "$status" -eq 0 -a "$(head -c 11 "$bk/r.2025-01-01-000001.txt")" = "Elook-alike"
# With the backup folder set to the user's own folder, the user's .BAK
# files there stay.
mkdir -p docs
printf 'thesis' > docs/thesis.BAK
printf 'draft' > docs/draft.bak
printf '[AUTOBACKUP]\nTYPE=3\nPATH=%s\nMAXFILENO=1\n' "$work/docs" > home/SCRIVANE.INI
printf 'text\r\n' > docs/t.txt
batch '[cursor data][top]"1"[save][top]"2"[save][all quit]' docs/t.txt
check "the backup folder is the user's: their .BAK files stay" test "$(cat docs/thesis.BAK docs/draft.bak)" = thesisdraft
check "the backup folder is the user's: one backup of ours" test "$(ls docs | grep -c '^t\.')" -eq 2
rm -f hard.txt

# Two editors saving files of one name (in two folders) into one backup
# folder at once, three times each: every version each replaced is kept,
# under a name of its own, entered in the record, and nothing is left on
# the way.
setup_backups 200
for who in P Q; do
  mkdir -p "d$who"
  printf '%s\r\n' "$who" > "d$who/s.txt"
  printf 'def autoexec=[cursor data][top][begin line]"1"[save][begin line]"2"[save][begin line]"3"[save][all quit]\n' > "$who.pro"
done
timeout 300 scrivane /B /P=P.pro dP/s.txt > outP 2> errP < /dev/null & p=$!
timeout 300 scrivane /B /P=Q.pro dQ/s.txt > outQ 2> errQ < /dev/null & q=$!
wait "$p"; sp=$?
wait "$q"; sq=$?
check "two editors, one backup folder: both saved" test "$sp$sq" = 00 -a "$(cat dP/s.txt dQ/s.txt)" = $'321P\r\n321Q\r'
kept=$(cat $(backups) /dev/null | tr -d '\r' | sort | tr '\n' ' ')
check "two editors, one backup folder: every version kept ($kept)" test "$kept" = "1P 1Q 21P 21Q P Q "
recorded=0
while read -r _ _ inode _ _ path; do
  [ "$(stat -c %i "$path" 2>/dev/null)" = "$inode" ] && recorded=$((recorded + 1))
done < home/state/backups.lst
check "two editors, one backup folder: each backup in the record" test "$recorded" -eq 6
check "two editors, one backup folder: nothing left on the way" test -z "$(ls -A "$bk" dP dQ | grep scrivane-tmp)"
rm -rf dP dQ P.pro Q.pro outP outQ errP errQ

# --- Refused saves make no backup; backups by the file's own extension -------
setup_backups 200
{ printf 'short\r\n'; head -c 10400 /dev/zero | tr '\0' 'w'; printf '\r\nend\r\n'; } > long.txt
batch '[cursor data][top]"X"[save][all quit]' long.txt
check "a read-only document's save: refused" test "$status" -eq 1
check "a read-only document's save: no backup made" test -z "$(backups)"
printf 'one\r\n' > f.txt
printf 'printf new > f.txt\n' > change.sh
batch '[cursor data][top]"X"[win /WAIT /bin/sh change.sh][save][all quit]' f.txt
check "a save over another program's change: refused, no backup" test "$status" -eq 1 -a -z "$(backups)"
mkdir -p proj.BAK
printf 'linked\r\n' > proj.BAK/n.txt
ln proj.BAK/n.txt n2.txt
printf 'dotted\r\n' > notes.tmp.txt
batch "$edit_and_save" proj.BAK/n.txt
batch "$edit_and_save" notes.tmp.txt
check "a file in a folder named .BAK is backed up" grep -qlx $'linked\r' $(backups) /dev/null
check "a file whose name holds .tmp before its extension is backed up" grep -qlx $'dotted\r' $(backups) /dev/null
rm -rf proj.BAK n2.txt notes.tmp.txt long.txt f.txt

# --- A save in place with no backup keeps the old text until it is whole ----
# Over MAXSIZE no backup is due: the old text waits in the state folder's
# "saving" while the file is written, and goes once the new text is in.
# Killed midway, no text is lost: the file is the old or the new text whole, or
# the old text is whole in "saving".
printf '[AUTOBACKUP]\nTYPE=3\nPATH=%s\nMAXSIZE=1\n' "$bk" > home/SCRIVANE.INI
yes 'the old text of a large file, line after line' | head -n 680000 > huge.txt
ln huge.txt huge2.txt
cp huge.txt huge.orig
batch "$edit_and_save" huge.txt
check "in place without a backup: saved" test "$status" -eq 0 -a "$(head -c 4 huge.txt)" = Xthe
check "in place without a backup: no copy left once whole" test -z "$(ls -A home/state/saving 2>/dev/null)"
cp huge.orig huge.txt
printf 'def autoexec=%s\n' "$edit_and_save" > job.pro
scrivane /B /P=job.pro huge.txt > out 2> err < /dev/null & editor=$!
i=0
while [ -z "$(ls -A home/state/saving 2>/dev/null)" ] && [ "$i" -lt 3000 ]; do sleep 0.01; i=$((i + 1)); done
sleep 0.05
kill -9 "$editor" 2>/dev/null
wait "$editor" 2>/dev/null
whole=no new_whole=no
cmp -s huge.txt huge.orig && whole=yes
{ printf X; cat huge.orig; } | cmp -s - huge.txt && whole=yes new_whole=yes
kept_copy=
for f in home/state/saving/*; do [ -f "$f" ] && cmp -s "$f" huge.orig && whole=yes && kept_copy=$f; done
check "in place without a backup, killed: the file is either text whole, or the old one is kept" test "$whole" = yes
# The next start names where the old text is kept (a batch run asks
# nothing and leaves it), when the kill cut the file. A kill before the
# save touched the file, or after the new text was whole, leaves a copy
# that was never needed, which the next start drops without a word.
if [ -n "$kept_copy" ] && [ "$new_whole" = yes ]; then
  while [ "$(date +%s)" -le "$(stat -c %Y "$kept_copy")" ]; do sleep 0.1; done
  batch '[all quit]'
  check "in place, killed once whole: the next start says nothing of it" test ! -s err
  check "in place, killed once whole: the copy goes" test ! -e "$kept_copy"
elif [ -n "$kept_copy" ] && ! cmp -s huge.txt huge.orig; then
  # Only a copy older than the run looking at it can be a killed run's: the
  # next start comes in a later second.
  while [ "$(date +%s)" -le "$(stat -c %Y "$kept_copy")" ]; do sleep 0.1; done
  batch '[all quit]'
  check "in place, killed: the next start names the file and where its old text is" \
    grep -q "huge.txt.*$(basename "$kept_copy")" err
  check "in place, killed: the copy stays for a start that can ask" cmp -s "$kept_copy" huge.orig
else
  skip "the kill came before the save touched the file or after it was whole: no copy to name"
fi
rm -rf huge.txt huge2.txt huge.orig home/state/saving home/SCRIVANE.INI

# --- A file-size limit (ulimit -f) the new text would pass -------------------
# The save is refused for that reason, the editor is not killed (SIGXFSZ),
# the file stays as it was and nothing is left beside it or in "saving":
# saved by rename, and in place (a second name, backups off).
text_275='檔案會超過檔案大小的限制'
printf '[AUTOBACKUP]\nTYPE=0\n' > home/SCRIVANE.INI
for how in rename in-place; do
  rm -f big.txt big2.txt
  yes "$(printf '%060d' 7)" | head -n 500 | sed 's/$/\r/' > big.txt
  cp big.txt big.orig
  [ "$how" = in-place ] && ln big.txt big2.txt
  printf 'def autoexec=%s\n' '[cursor data][top]"Draft: "[save][all quit]' > job.pro
  timeout 120 prlimit --fsize=31003 scrivane /B /P=job.pro big.txt > out 2> err < /dev/null
  status=$?
  check "file-size limit ($how): the run is not killed, and ends with status 1" test "$status" -eq 1
  check "file-size limit ($how): the message names the file and the limit" grep -q "big.txt: $text_275" err
  check "file-size limit ($how): the file is as it was" cmp -s big.txt big.orig
  check "file-size limit ($how): nothing left beside it" test -z "$(ls -A | grep scrivane-tmp)"
  check "file-size limit ($how): nothing left in saving" test -z "$(ls -A home/state/saving 2>/dev/null)"
done
rm -f big.txt big2.txt big.orig home/SCRIVANE.INI

if [ "$failures" -ne 0 ]; then echo "$failures failed"; exit 1; fi
echo "all passed"
