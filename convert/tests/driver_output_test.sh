#!/usr/bin/env bash
# The conversion driver's output as a user meets it, each case a fresh run
# of the program: an output file that held an earlier conversion stays
# whole (old or new byte for byte) whatever stops the run (a full or
# read-only file system, the file-size limit, TERM, INT or KILL midway);
# a run that cannot write names the file and the reason and ends 1; no
# temporary is left, and one a killed run left goes with the next run.
# Mounts need root and a private mount namespace: elsewhere those cases
# are skipped, saying so.
# Usage: driver_output_test.sh TRANZEL_CONVERT LIBTRANZEL
set -uo pipefail
driver=$1
export TRANZEL_LIBRARY=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SCRIVANE_HOME=$work/home TMPDIR=$work
mkdir -p "$work/home"
cd "$work" || exit 1
failures=0
check() {  # check DESCRIPTION COMMAND...
  if "${@:2}"; then echo "ok: $1"; else echo "FAILED: $1"; failures=$((failures + 1)); fi
}
skip() { echo "skipped: $1"; }
said() { grep -qF -- "$1" err; }

# A Big5 text of some megabytes: lines of Chinese and ASCII.
line=$(printf '\xa4\xa4\xa4\xe5\xa6\x72\xa5\xbb\xa1\x41Big5 text line \xb4\xfa\xb8\xd5\xa4\xe5\xa6\x72\xa1\x43')
for _ in $(seq 40); do printf '%s\r\n' "$line"; done > in.txt
for _ in $(seq 11); do cat in.txt in.txt > twice.txt && mv twice.txt in.txt; done  # about 3 MB
"$driver" big5togb in.txt expected.gb || { echo "FAILED: the driver does not run"; exit 1; }
printf 'an earlier conversion\n' > earlier.gb

# run OUT [PREFIX...]: converts in.txt into OUT; status in $status, the
# messages in err.
run() {
  local out=$1
  shift
  "$@" "$driver" big5togb in.txt "$out" > /dev/null 2> err
  status=$?
}
no_temporary() { ! ls -A "${1:-.}" | grep -q scrivane-tmp; }

# --- Where the output cannot go: the file and the reason are named ---------
mkdir folder.gb
while IFS='|' read -r what out reason; do
  run "$out"
  check "$what: status 1" test "$status" -eq 1
  check "$what: the file is named" said "$out"
  check "$what: the reason is named ($reason)" said "$reason"
done <<EOF
a missing folder|no/such/out.gb|No such file or directory
a folder|folder.gb|Is a directory
/dev/full|/dev/full|No space left on device
EOF
cp earlier.gb limited.gb
run limited.gb prlimit --fsize=1000000
check "the file-size limit: status 1" test "$status" -eq 1
check "the file-size limit: the file and the limit are named" said "limited.gb: cannot write: File too large (beyond the file-size limit"
check "the file-size limit: the earlier output is kept, and said" cmp -s limited.gb earlier.gb
check "the file-size limit: said that it is kept" said "the earlier output is kept"
check "the file-size limit: no temporary left" no_temporary

# --- A good run replaces the output and keeps its mode ----------------------
cp earlier.gb good.gb
chmod 0640 good.gb
ln -s good.gb link.gb
run link.gb
check "a good run: status 0" test "$status" -eq 0
check "a good run: the result" cmp -s good.gb expected.gb
check "a good run: the mode kept" test "$(stat -c %a good.gb)" = 640
check "a good run: the link stays a link" test -L link.gb

# --- Stopped midway: the earlier output old or new byte for byte -----------
whole_or_earlier() { cmp -s "$1" earlier.gb || cmp -s "$1" expected.gb; }
stopped=0
for sig in TERM INT; do
  for delay in 0.005 0.02 0.05 0.4; do
    cp earlier.gb "stop.gb"
    "$driver" --one-cpu --window 4096 big5togb in.txt stop.gb 2> err &
    pid=$!
    sleep "$delay"
    kill -s "$sig" "$pid" 2> /dev/null
    wait "$pid"
    status=$?
    [ "$status" -gt 128 ] && stopped=$((stopped + 1))
    check "$sig after ${delay}s: the output old or new, whole" whole_or_earlier stop.gb
    check "$sig after ${delay}s: no temporary left" no_temporary
  done
done
check "a signal came while some run was converting" test "$stopped" -gt 0
cp earlier.gb killed.gb
"$driver" --one-cpu --window 4096 big5togb in.txt killed.gb 2> err &
pid=$!
sleep 0.1
kill -KILL "$pid" 2> /dev/null
wait "$pid"
check "KILL: the output old or new, whole" whole_or_earlier killed.gb
# A file starts a second after the killed run's temporary: the next run
# knows that one as older and its maker gone.
sleep 1
run killed.gb
check "KILL, then a run: the result" cmp -s killed.gb expected.gb
check "KILL, then a run: the killed run's temporary is gone" no_temporary

# --- Full and read-only file systems ----------------------------------------
# mounted: runs the lines on stdin in a private mount namespace (the mount
# goes with it); mnt is a fresh folder there.
mounted() {
  mkdir -p mnt
  unshare -m --propagation private bash -e 2>> err.mount
}
if [ "$(id -u)" -eq 0 ] && echo 'mount -t tmpfs -o size=64k tmpfs mnt' | mounted; then
  mounted <<EOF
mount -t tmpfs -o size=4m tmpfs mnt
cp earlier.gb mnt/full.gb
head -c 2500000 /dev/zero > mnt/filler
set +e
"$driver" big5togb in.txt mnt/full.gb > /dev/null 2> err
echo \$? > status
cmp -s mnt/full.gb earlier.gb && echo kept > full.after
ls -A mnt > full.left
EOF
  check "a full file system: status 1" test "$(cat status)" -eq 1
  check "a full file system: the file and the reason are named" said "mnt/full.gb: cannot write: No space left on device"
  check "a full file system: the earlier output is kept" test "$(cat full.after 2> /dev/null)" = kept
  check "a full file system: no temporary left" test -z "$(grep scrivane-tmp full.left)"
  mounted <<EOF
mount -t tmpfs -o size=4m tmpfs mnt
cp earlier.gb mnt/ro.gb
mount -o remount,ro mnt
set +e
"$driver" big5togb in.txt mnt/ro.gb > /dev/null 2> err
echo \$? > status
cmp -s mnt/ro.gb earlier.gb && echo kept > ro.after
EOF
  check "a read-only file system: status 1" test "$(cat status)" -eq 1
  check "a read-only file system: the file and the reason are named" \
    grep -q "mnt/ro.gb.*Read-only file system" err
  check "a read-only file system: the earlier output is kept" test "$(cat ro.after 2> /dev/null)" = kept
else
  skip "a full and a read-only file system need root and a private mount (unshare -m)"
fi

echo "$failures failed"
[ "$failures" -eq 0 ]
