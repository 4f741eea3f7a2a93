#!/usr/bin/env bash
# Writes stopped midway, as a user's machine stops them: each case a fresh
# editor run without a window, stopped at a moment of its write (the
# temporary beside the target on its way, the old text kept aside for a
# save in place) and sent TERM, INT or HUP, or killed outright, or starved
# of room (a small file system, a file-size limit). The user's file is the
# old or the new text byte for byte, nothing of the write is left behind,
# and the status and the message say what happened. Also: another program's
# change during a save is never written over, a reader's lock holds no
# save back, and the file commands name what stops them.
# Usage: stopped_saves_test.sh BIN_DIR STOP_WRITE_PY
set -uo pipefail
bin=$(cd "$1" && pwd)
stop_write=$2
export stop_write
work=$(mktemp -d)
shm=
trap 'rm -rf "$work" ${shm:+"$shm"}' EXIT
unset DISPLAY WAYLAND_DISPLAY XDG_RUNTIME_DIR
export HOME=$work SCRIVANE_HOME=$work/home TMPDIR=$work PATH="$bin:$PATH"
failures=0
check() {  # check DESCRIPTION COMMAND...
  if "${@:2}"; then echo "ok: $1"; else echo "FAILED: $1"; failures=$((failures + 1)); fi
}
skip() { echo "skipped: $1"; }
cd "$work" || exit 1
root=false
[ "$(id -u)" -eq 0 ] && root=true
$root && chmod 0755 "$work"
mkdir -p home
signum() { kill -l "$1"; }
# no_debris FOLDER...: no write's temporary anywhere below them (named
# on stderr when there is one).
no_debris() {
  local left
  left=$(find "$@" -name "*.scrivane-tmp.*" 2>/dev/null)
  [ -n "$left" ] && echo "left: $left" >&2
  test -z "$left"
}
# stopped WATCH NAME DELAY SIGNAL THEN MACRO [FILE...]: a /B run of MACRO
# stopped once NAME is in WATCH (DELAY seconds later), THEN run, SIGNAL
# sent; its status in $status, whether it was caught midway in $caught,
# its messages in err.
stopped() {
  printf 'def autoexec=%s\n' "$6" > job.pro
  read -r status caught < <(python3 "$stop_write" --watch "$1" --name "$2" --delay "$3" --signal "$4" \
    --then "$5" --stderr err -- scrivane /B /P=job.pro "${@:7}")
}
batch() {
  printf 'def autoexec=%s\n' "$1" > job.pro
  timeout 300 scrivane /B /P=job.pro "${@:2}" > out 2> err < /dev/null
  status=$?
}
text_260='讀入後已被其他程式改過'
text_277='另一個存檔正在寫入這個檔案'
text_275='檔案會超過檔案大小的限制'

# A file of about 12 MB: each write of it takes long enough to be stopped in.
yes 'a line of the large file, long enough to take a while to write' | head -n 190000 | sed 's/$/\r/' > big.orig

# --- [copy] and [move] stopped by a signal ----------------------------------
# At the temporary's first byte and a little later: the run ends by the
# signal, the target is the old one or the source whole, and the
# temporary went with the run.
cp big.orig src.txt
for case in TERM:0 INT:0.02 HUP:0.05; do
  sig=${case%:*} delay=${case#*:}
  printf 'old target\r\n' > dst.txt
  stopped . '.dst.txt.scrivane-tmp.*' "$delay" "$sig" '' '[copy src.txt dst.txt][all quit]'
  what="[copy] stopped by $sig after ${delay}s"
  [ "$caught" = 1 ] && check "$what: ended by the signal" test "$status" -eq $((128 + $(signum "$sig")))
  check "$what: the target is old or new whole" \
    eval 'test "$(cat dst.txt)" = $'"'"'old target\r'"'"' || cmp -s dst.txt src.txt'
  check "$what: no temporary left" no_debris .
done
# A move to another file system copies: stopped, the source stays and the
# target is not there or whole.
shm=$(mktemp -d /dev/shm/stopped-saves.XXXXXX 2>/dev/null)
if [ -n "$shm" ] && [ "$(stat -c %d "$shm")" != "$(stat -c %d "$work")" ]; then
  for sig in TERM INT HUP; do
    cp big.orig src.txt
    rm -f "$shm/dst.txt"
    stopped "$shm" '.dst.txt.scrivane-tmp.*' 0 "$sig" '' "[move src.txt $shm/dst.txt][all quit]"
    what="[move] to another file system stopped by $sig"
    if [ "$caught" = 1 ]; then
      check "$what: ended by the signal" test "$status" -eq $((128 + $(signum "$sig")))
      check "$what: the source stays whole" cmp -s src.txt big.orig
    fi
    check "$what: the target is not there or whole" eval "test ! -e $shm/dst.txt || cmp -s $shm/dst.txt big.orig"
    check "$what: no temporary left" no_debris . "$shm"
  done
else
  skip "a move to another file system needs /dev/shm on a file system of its own"
fi

# --- What a killed write left, on a full disk ------------------------------
# A copy killed outright leaves its temporary; on a file system too small
# for it and a second copy, the next copy that fits removes it first and
# goes through.
mounted() {
  mkdir -p mnt
  unshare -m --propagation private bash -e 2>>err.mount
}
if $root && echo 'mount -t tmpfs -o size=64k tmpfs mnt' | mounted; then
  head -c 10000000 big.orig > mid.orig
  cat > full.sh <<'EOF'
mount -t tmpfs -o size=64m tmpfs mnt
cp mid.orig mnt/src.txt
printf 'def autoexec=[copy mnt/src.txt mnt/dst.txt][all quit]\n' > job.pro
set +e
for attempt in 1 2 3 4 5; do
  rm -f mnt/dst.txt
  read -r _ caught < <(python3 "$stop_write" --watch mnt --name '.dst.txt.scrivane-tmp.*' --size 2000000 \
    --signal KILL -- scrivane /B /P=job.pro)
  [ "$caught" = 1 ] && break
done
ls -A mnt > left.killed
# Room for the source, one copy and half of what the killed one left: the
# next copy fits only once that is gone.
stale=$(du -k mnt/.dst.txt.scrivane-tmp.* 2>/dev/null | awk '{ n += $1 } END { print n + 0 }')
source=$(du -k mnt/src.txt | awk '{ print $1 }')
mount -o remount,size=$((2 * source + stale / 2 + 64))k mnt
scrivane /B /P=job.pro > /dev/null 2> err < /dev/null
echo $? > status
cmp -s mnt/dst.txt mid.orig && echo whole > copied
ls -A mnt > left
EOF
  mounted < full.sh
  check "a full disk: the killed copy left its temporary" grep -q 'scrivane-tmp' left.killed
  check "a full disk: the next copy went through" test "$(cat status)" -eq 0 -a "$(cat copied 2>/dev/null)" = whole
  check "a full disk: the temporary is gone" test -z "$(grep scrivane-tmp left)"
else
  skip "a small file system needs root and a private mount (unshare -m)"
fi

# --- Another program's change while the editor saves by rename --------------
# The other program appends a line while the new text is written beside
# the file: the save is refused (status 1, naming the file), the line
# stays, and nothing is left beside it. With backups and without.
for backups in '' '[set autobackup none]'; do
  caught_once=0
  for attempt in 1 2 3; do
    cp big.orig f.txt
    stopped . '.f.txt.scrivane-tmp.*' 0 CONT 'printf "the other program\r\n" >> f.txt' \
      "$backups[cursor data][top]\"X\"[save][all quit]" f.txt
    [ "$caught" = 1 ] || continue
    caught_once=1
    what="a change during a save by rename${backups:+ ($backups)}"
    check "$what: refused with status 1" test "$status" -eq 1
    check "$what: the message names the file and the change" grep -q "f.txt: .*$text_260" err
    check "$what: the other program's line stays" test "$(tail -n 1 f.txt)" = $'the other program\r'
    check "$what: the editor's text did not go in" test "$(head -c 1 f.txt)" = a
    check "$what: no temporary left" no_debris .
    break
  done
  [ "$caught_once" = 1 ] || skip "the change came after the save${backups:+ ($backups)} three times"
done

# --- A save stopped by a signal: no lock file stays --------------------------
# The save's lock file (in the runtime folder) goes with the run, whichever
# signal ends it; the file is the old or the new text whole.
no_lock_file() { test -z "$(ls -A scrivane-"$(id -u)"/save-locks 2>/dev/null)"; }
ulimit -c 0  # QUIT would dump a core
for case in TERM:0 HUP:0.02 INT:0.05 QUIT:0; do
  sig=${case%:*} delay=${case#*:}
  cp big.orig f.txt
  stopped . '.f.txt.scrivane-tmp.*' "$delay" "$sig" '' '[cursor data][top]"X"[save][all quit]' f.txt
  what="a save by rename stopped by $sig after ${delay}s"
  [ "$caught" = 1 ] && check "$what: ended by the signal" test "$status" -eq $((128 + $(signum "$sig")))
  check "$what: the file is the old or the new text whole" \
    eval 'cmp -s f.txt big.orig || { printf X; cat big.orig; } | cmp -s - f.txt'
  check "$what: no temporary left" no_debris .
  check "$what: no lock file left" no_lock_file
done

# --- A save in place stopped by a signal ------------------------------------
# The file has a second name, so it is written in place; its old text is
# kept aside first. A signal that comes while the new text goes in waits:
# the run ends by it once the file holds the new text whole, no copy or
# record is left, and the next start has nothing to say about it.
for case in HUP:0 TERM:0.1 INT:0.25 QUIT:0.05; do
  sig=${case%:*} delay=${case#*:}
  cp big.orig f.txt
  ln -f f.txt f2.txt
  rm -rf home/state/saving
  stopped home/state/saving 'f.txt.*' "$delay" "$sig" '' '[cursor data][top]"X"[save][all quit]' f.txt
  what="a save in place stopped by $sig after ${delay}s"
  [ "$caught" = 1 ] && check "$what: ended by the signal" test "$status" -eq $((128 + $(signum "$sig")))
  [ "$caught" = 1 ] && check "$what: the file holds the new text whole" \
    eval '{ printf X; cat big.orig; } | cmp -s - f.txt'
  check "$what: the file is the old or the new text whole" \
    eval 'cmp -s f.txt big.orig || { printf X; cat big.orig; } | cmp -s - f.txt'
  check "$what: no copy or record left" test -z "$(ls -A home/state/saving 2>/dev/null)"
  check "$what: no temporary left" no_debris .
  check "$what: no lock file left" no_lock_file
done
# Killed outright at moments of the write (from the moment the record of
# the old text's copy is whole, just before the first byte goes in): the
# file is the old or the new text whole, or the old text waits in "saving"
# and the next start names it. A save killed once its new text was whole
# is not named.
named=0 quiet=0
for delay in 0 0.03 0.3; do
  cp big.orig f.txt
  ln -f f.txt f2.txt
  rm -rf home/state/saving
  stopped home/state/saving 'f.txt.*.target' "$delay" KILL '' '[cursor data][top]"X"[save][all quit]' f.txt
  whole=no
  { printf X; cat big.orig; } | cmp -s - f.txt && whole=new
  cmp -s f.txt big.orig && whole=old
  sleep 1.1  # the next start is a later second than the killed run's files
  batch '[all quit]'
  if [ "$whole" = new ]; then
    check "killed after ${delay}s, the new text whole: the next start says nothing of it" \
      test -z "$(grep '中斷' err)"
    check "killed after ${delay}s, the new text whole: no copy is left" test -z "$(ls -A home/state/saving 2>/dev/null)"
    quiet=$((quiet + 1))
  elif [ "$whole" = old ]; then
    check "killed after ${delay}s before the file was touched: the next start says nothing of it" \
      test -z "$(grep '中斷' err)"
  else
    check "killed after ${delay}s, the file cut: the next start names it and where its old text is" \
      grep -q "f.txt.*中斷.*saving/f.txt" err
    kept=$(ls home/state/saving/f.txt.* 2>/dev/null | grep -v '\.target$' | head -n 1)
    check "killed after ${delay}s, the file cut: its old text is kept whole" cmp -s "$kept" big.orig
    named=$((named + 1))
  fi
done
echo "killed saves in place: $named named at the next start, $quiet whole and not named"
rm -rf home/state/saving

# --- Another save of the same file under way ---------------------------------
# One editor is stopped while it writes the file; a second editor's save
# of it is refused, saying so and naming the file; the first then finishes.
rm -f f.txt f2.txt
cp big.orig f.txt
printf 'def autoexec=[cursor data][top]"A"[save][all quit]\n' > first.pro
python3 "$stop_write" --watch . --name '.f.txt.scrivane-tmp.*' --signal CONT \
  --then "printf 'def autoexec=[cursor data][top]\"B\"[save][all quit]\n' > second.pro; \
          scrivane /B /P=second.pro f.txt > /dev/null 2> err.second < /dev/null; echo \$? > status.second" \
  --stderr err.first -- scrivane /B /P=first.pro f.txt > first.result
read -r first_status first_caught < first.result
if [ "$first_caught" = 1 ]; then
  check "a second save while the first writes: refused (status 1)" test "$(cat status.second)" -eq 1
  check "a second save while the first writes: says why, naming the file" grep -q "f.txt: .*$text_277" err.second
  check "a second save while the first writes: the first went through" \
    eval 'test "$first_status" -eq 0 && { printf A; cat big.orig; } | cmp -s - f.txt'
else
  skip "the first save was done before the second began"
fi

# --- A reader's lock on the file -----------------------------------------------
# Anyone who may read the file may lock it (flock -s); while they hold the
# lock, the owner's saves go on: another user's when the test may be one.
printf 'one\r\n' > h.txt
chmod 0644 h.txt
reader=() as=
$root && reader=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups) as=' as nobody'
for how in -s -x; do
  "${reader[@]}" flock "$how" h.txt sleep 60 & holder=$!
  sleep 0.3
  batch '[cursor data][top]"R"[save][all quit]' h.txt
  check "a reader's lock (flock $how$as): the save goes through" \
    test "$status" -eq 0 -a "$(head -c 1 h.txt)" = R
  kill "$holder" 2>/dev/null
  wait "$holder" 2>/dev/null
done
check "no lock file outlives the saves" test -z "$(ls -A scrivane-"$(id -u)"/save-locks 2>/dev/null)"

# --- A file-size limit -----------------------------------------------------------
# Equal to the file's size: a save in place (backups on) whose new text is
# shorter goes through, and so does a copy of the file; a copy past the
# limit names the limit.
printf 'def autoexec=[bottom][delete line][save][all quit]\n' > job.pro
head -n 2000 big.orig > lim.txt
ln -f lim.txt lim2.txt
size=$(stat -c %s lim.txt)
last=$(tail -n 1 lim.txt | wc -c)
timeout 120 prlimit --fsize="$size" scrivane /B /P=job.pro lim.txt > out 2> err < /dev/null
check "a save in place under a limit of the file's size: saved" \
  test "$?" -eq 0 -a "$(stat -c %s lim.txt)" -eq $((size - last))
check "a save in place under a limit of the file's size: its second name sees it" cmp -s lim.txt lim2.txt
# A byte less: the new text fits, its backup does not. Refused, naming the
# file and the limit, the file as it was.
head -n 2000 big.orig > lim.txt
timeout 120 prlimit --fsize=$((size - 1)) scrivane /B /P=job.pro lim.txt > out 2> err < /dev/null
check "a save in place whose backup would pass the limit: status 1" test "$?" -eq 1
check "a save in place whose backup would pass the limit: names the file and the limit" \
  grep -q 'lim.txt: .*ulimit -f' err
check "a save in place whose backup would pass the limit: the file stays" \
  eval 'head -n 2000 big.orig | cmp -s - lim.txt'
check "a save in place whose backup would pass the limit: nothing left" \
  eval 'test -z "$(ls -A home/state/saving 2>/dev/null)" && no_debris .'
head -n 2000 big.orig > lim.txt
rm -f limcopy.txt
printf 'def autoexec=[copy lim.txt limcopy.txt][all quit]\n' > job.pro
timeout 120 prlimit --fsize="$size" scrivane /B /P=job.pro > out 2> err < /dev/null
check "a copy as large as the limit: copied" eval 'test $? -eq 0 && cmp -s lim.txt limcopy.txt'
rm -f limcopy.txt
timeout 120 prlimit --fsize=$((size - 1)) scrivane /B /P=job.pro > out 2> err < /dev/null
check "a copy past the limit: status 1" test "$?" -eq 1
check "a copy past the limit: the message names the limit" grep -q 'limcopy.txt.*ulimit -f' err
check "a copy past the limit: nothing left" eval 'test ! -e limcopy.txt && no_debris .'

# --- Output that cannot be written ------------------------------------------------
printf '[%%a="x"]' > m.mac
scrivane --headless m.mac > /dev/full 2> err
check "--headless with its output on a full device: status 1" test "$?" -eq 1
check "--headless with its output on a full device: says so" grep -q 'output could not be written' err

if [ "$failures" -ne 0 ]; then echo "$failures failed"; exit 1; fi
echo "all passed"
