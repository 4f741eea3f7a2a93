#!/usr/bin/env bash
# Settings writes as the user makes them, into a folder shared with others
# (mode 0777), while a second account (nobody, through setpriv) holds a
# lock, shared or exclusive, on that folder and on the file: each write
# ([writeini] setting a key, deleting a key, deleting a section) ends at
# once with the file changed as asked, and none of the user's lock files
# lands in the shared folder. A settings file that is a FIFO, a device or
# a folder is refused at once, naming it. Only root can act as a second
# account: elsewhere those cases are skipped.
# Usage: settings_writes_test.sh BIN_DIR
set -uo pipefail
bin=$(cd "$1" && pwd)
work=$(mktemp -d)
holder=
cleanup() {
  [ -n "$holder" ] && kill -- -"$holder" 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT
chmod 0755 "$work"
unset DISPLAY WAYLAND_DISPLAY
export HOME=$work SCRIVANE_HOME=$work/home TMPDIR=$work/tmp
unset XDG_RUNTIME_DIR
mkdir -p "$work/home" "$work/tmp"
cd "$work" || exit 1
failures=0
check() {  # check DESCRIPTION COMMAND...
  if "${@:2}"; then echo "ok: $1"; else echo "FAILED: $1"; failures=$((failures + 1)); fi
}
skip() { echo "skipped: $1"; }
# batch MACRO: a /B run of the editor whose start-up runs MACRO and quits;
# its status in $status, what it said in err, its seconds in $took.
batch() {
  printf 'def autoexec=%s[all quit]\n' "$1" > job.pro
  local start=$SECONDS
  timeout 60 "$bin/scrivane" /B /P=job.pro > out 2> err < /dev/null
  status=$?
  took=$((SECONDS - start))
}

# --- Another account's locks --------------------------------------------------
if [ "$(id -u)" -eq 0 ] && nobody=$(id -u nobody 2> /dev/null); then
  as_other=(setpriv --reuid="$nobody" --regid="$(id -g nobody)" --clear-groups)
  mkdir shared
  chmod 0777 shared
  for how in -s -x; do
    printf '[a]\r\nk=1\r\nj=2\r\n[b]\r\nm=3\r\n' > shared/x.ini
    chmod 0666 shared/x.ini
    # The other account locks the folder, then the file, and waits (in a
    # process group of its own, ended whole).
    setsid "${as_other[@]}" flock "$how" shared flock "$how" shared/x.ini sleep 300 &
    holder=$!
    for _ in $(seq 100); do
      flock -n -x shared/x.ini true 2> /dev/null || break
      sleep 0.1
    done
    check "flock $how: the other account holds its locks" bash -c '! flock -n -x shared/x.ini true'
    while IFS='|' read -r what macro expected; do
      batch "$macro"
      check "flock $how, $what: ends 0 at once" test "$status" -eq 0 -a "$took" -lt 30
      check "flock $how, $what: the file as asked" test "$(tr -d '\r' < shared/x.ini | tr '\n' ' ')" = "$expected"
    done <<'EOF'
a key set|[writeini shared/x.ini,a,k,3]|[a] k=3 j=2 [b] m=3 
a key deleted|[writeini shared/x.ini,a,j,NULL]|[a] k=3 [b] m=3 
a section deleted|[writeini shared/x.ini,b,NULL,NULL]|[a] k=3 
EOF
    check "flock $how: no file of the user's in the shared folder" test "$(ls -A shared)" = x.ini
    kill -- -"$holder" 2> /dev/null
    wait "$holder" 2> /dev/null
    holder=
  done
else
  skip "acting as a second account needs root (setpriv) and the user nobody"
fi

# --- Settings files that are no plain file ------------------------------------
mkfifo pipe.ini
ln -s /dev/zero zero.ini
mkdir folder.ini
for name in pipe.ini zero.ini folder.ini; do
  batch "[writeini ./$name,a,k,3]"
  check "$name: [writeini] ends at once" test "$took" -lt 30 -a "$status" -ne 124
  check "$name: [writeini] names the file" grep -q "$name" err
done
check "the FIFO stays" test -p pipe.ini
check "the folder stays" test -d folder.ini

echo "$failures failed"
[ "$failures" -eq 0 ]
