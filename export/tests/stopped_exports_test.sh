#!/usr/bin/env bash
# Exports (/O=) stopped midway, each a fresh run of the program: stopped
# while its output is on its way and sent TERM, INT or HUP, or killed
# outright on a small file system. The earlier output is old or new byte
# for byte, no temporary is left, and a killed run's temporary is no
# reason for the next export that fits to fail.
# Usage: stopped_exports_test.sh BIN_DIR SQLITE_ODBC_DRIVER STOP_WRITE_PY
set -uo pipefail
bin=$(cd "$1" && pwd)
driver=$2
export driver
stop_write=$3
export stop_write
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY XDG_RUNTIME_DIR
export HOME=$work SCRIVANE_HOME=$work/home TMPDIR=$work PATH="$bin:$PATH"
failures=0
check() {  # check DESCRIPTION COMMAND...
  if "${@:2}"; then echo "ok: $1"; else echo "FAILED: $1"; failures=$((failures + 1)); fi
}
skip() { echo "skipped: $1"; }
cd "$work" || exit 1
mkdir -p home
[ -f "$driver" ] || { echo "skipped: no SQLite ODBC driver ($driver)"; exit 0; }

# 300,000 lines of 100 letters: an export of about 30 MB.
python3 - <<'EOF'
import sqlite3
db = sqlite3.connect("long.db")
db.execute("create table Lines(Body text)")
db.execute("insert into Lines with recursive n(i) as (select 1 union all select i + 1 from n where i < 300000)"
           " select printf('%.*c', 100, 'x') || i from n")
db.commit()
EOF
export_args=("DRIVER=$driver;Database=$work/long.db" "/S='select * from Lines'")
dabrix "${export_args[@]}" "/O='whole.csv'" > /dev/null 2> err
check "the export runs" test "$?" -eq 0 -a -s whole.csv

for sig in TERM INT HUP; do
  for delay in 0 0.2; do
    printf 'earlier\r\n' > o.csv
    read -r status caught < <(python3 "$stop_write" --watch . --name '.o.csv.scrivane-tmp.*' --delay "$delay" \
      --signal "$sig" --stderr err -- dabrix "${export_args[@]}" "/O='o.csv'")
    what="an export stopped by $sig after ${delay}s"
    [ "$caught" = 1 ] && check "$what: ended by the signal" test "$status" -eq $((128 + $(kill -l "$sig")))
    check "$what: the output is the earlier one or the new one whole" \
      eval 'test "$(cat o.csv)" = $'"'"'earlier\r'"'"' || cmp -s o.csv whole.csv'
    check "$what: no temporary left" test -z "$(ls -A | grep scrivane-tmp)"
  done
done

# A run killed outright leaves its temporary; on a file system with room
# for one export but not for that as well, the next export removes it
# first and goes through.
mounted() {
  mkdir -p mnt
  unshare -m --propagation private bash -e 2>>err.mount
}
if [ "$(id -u)" -eq 0 ] && echo 'mount -t tmpfs -o size=64k tmpfs mnt' | mounted; then
  cat > full.sh <<'EOF'
mount -t tmpfs -o size=100m tmpfs mnt
set +e
for attempt in 1 2 3 4 5; do
  read -r _ caught < <(python3 "$stop_write" --watch mnt --name '.o.csv.scrivane-tmp.*' --size 8000000 \
    --signal KILL -- dabrix "DRIVER=$driver;Database=$PWD/long.db" "/S='select * from Lines'" "/O='mnt/o.csv'")
  [ "$caught" = 1 ] && break
  rm -f mnt/o.csv
done
ls -A mnt > left.killed
stale=$(du -k mnt/.o.csv.scrivane-tmp.* 2>/dev/null | awk '{ n += $1 } END { print n + 0 }')
whole=$(du -k whole.csv | awk '{ print $1 }')
mount -o remount,size=$((whole + stale / 2 + 64))k mnt
dabrix "DRIVER=$driver;Database=$PWD/long.db" "/S='select * from Lines'" "/O='mnt/o.csv'" > /dev/null 2> err
echo $? > status
cmp -s mnt/o.csv whole.csv && echo whole > exported
ls -A mnt > left
EOF
  mounted < full.sh
  check "a full disk: the killed export left its temporary" grep -q scrivane-tmp left.killed
  check "a full disk: the next export went through" test "$(cat status)" -eq 0 -a "$(cat exported 2>/dev/null)" = whole
  check "a full disk: the temporary is gone" test -z "$(grep scrivane-tmp left)"
else
  skip "a small file system needs root and a private mount (unshare -m)"
fi

if [ "$failures" -ne 0 ]; then echo "$failures failed"; exit 1; fi
echo "all passed"
