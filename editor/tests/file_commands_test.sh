#!/usr/bin/env bash
# The editor's file commands other than [save], each in a fresh process as
# the user runs them (--headless and /B): they write and delete only the
# file named, never the file they read or an open document's file, keep a
# private file private, refuse what a save refuses (write-protected files as
# an ordinary user, FIFOs, devices), say which command failed on which file
# and why, and keep what other editors wrote to the file log.
# Usage: file_commands_test.sh BIN_DIR
set -uo pipefail
bin=$(cd "$1" && pwd)
work=$(mktemp -d)
server_pid=
trap '[ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null; rm -rf "$work"' EXIT
chmod 0777 "$work"
unset DISPLAY WAYLAND_DISPLAY
umask 022
failures=0
check() {  # check DESCRIPTION COMMAND...
  if "${@:2}"; then echo "ok: $1"; else echo "FAILED: $1"; failures=$((failures + 1)); fi
}
skip() { echo "skipped: $1"; }
# headless MACRO: a run with the output in out, the messages in err.
headless() {
  printf '%s' "$1" > "$work/m.pro"
  (cd "$work" && HOME=$work SCRIVANE_HOME=$work/home TMPDIR=$work \
     timeout 60 "${as_user[@]}" "$bin/scrivane" --headless "$work/m.pro" > "$work/out" 2> "$work/err" < /dev/null)
}
# batch MACRO FILE...: a /B run whose start-up runs MACRO; its status in
# $status.
batch() {
  printf 'def autoexec=%s\n' "$1" > "$work/job.pro"
  (cd "$work" && HOME=$work SCRIVANE_HOME=$work/home TMPDIR=$work \
     timeout 60 "${as_user[@]}" "$bin/scrivane" /B /P=job.pro "${@:2}" > "$work/out" 2> "$work/err" < /dev/null)
  status=$?
}
same_bytes() { cmp -s "$1" "$2"; }
said() { grep -qF -- "$1" "$work/err"; }
as_user=()
cd "$work" || exit 1
mkdir -p home

# [del] deletes the file the system reaches through a link and "..", never
# the file the text of the path seems to name.
mkdir -p elsewhere/inner
echo KEEP > x.txt
echo ELSE > elsewhere/x.txt
ln -s elsewhere/inner lk
headless '[del lk/../x.txt][%e=%Error]'
check "[del] through a link: the file named by the text stays" test "$(cat x.txt 2>/dev/null)" = KEEP
check "[del] through a link: the file the system reaches goes" test ! -e elsewhere/x.txt
check "[del] through a link: no error" grep -q "^%e=0" out

# A listing keeps a name that ends in a blank apart from the same name
# without it.
mkdir listed
: > "listed/trail "
: > listed/trail
headless "[dir $work/listed][line 6][%a=%DirFullName][line 7][%b=%DirFullName]"
check "a listing: the name with a trailing blank is the folder's" grep -qx "%a='$work/listed/trail '" out
check "a listing: the name without it is the other file" grep -qx "%b='$work/listed/trail'" out

# A command never writes over the file it reads or an open document's file
# in a run without a window: it says so, and the file keeps its text.
printf 'one\r\ntwo\r\nthree\r\n' > a.txt
cp a.txt a.orig
printf 'text\r\n' > c.txt
cp c.txt c.orig
printf 'memo\r\n' > memo.doc
cp memo.doc memo.orig
for case in "savemark:[e a.txt][line 2][mark line][savemark a.txt]:a.txt:a.orig" \
            "record:[e a.txt][record a.txt]:a.txt:a.orig" \
            "getimm:[e a.txt][getimm a.txt]:a.txt:a.orig" \
            "txttopdf:[txttopdf c.txt c.txt]:c.txt:c.orig" \
            "txttoword:[e memo.doc][txttoword]:memo.doc:memo.orig"; do
  IFS=: read -r command macro file orig <<< "$case"
  batch "$macro" a.txt
  check "[$command] onto its own or an open file: status 1" test "$status" -eq 1
  check "[$command] onto its own or an open file: the file stays" same_bytes "$file" "$orig"
  check "[$command] onto its own or an open file: the command and file are named" grep -qF -- "[$command] " err
  check "[$command] onto its own or an open file: the file is named" grep -qF -- "$file: " err
done

# Two names of one file: [move] says so and both stay; [copy] too.
echo h > h1
ln h1 h2
for command in move copy; do
  headless "[$command h1 h2][%e=%Error]"
  check "[$command] between two names of one file: %Error 1" grep -q "^%e=1" out
  check "[$command] between two names of one file: both names stay" test -e h1 -a -e h2
  check "[$command] between two names of one file: said" said "[$command] h2"
done

# A copy of a private file is private, also a move across file systems.
echo secret > sec.txt
chmod 0600 sec.txt
headless '[copy sec.txt copy.txt]'
check "[copy] of a 0600 file: the copy is 0600" test "$(stat -c %a copy.txt)" = 600
if [ -d /dev/shm ] && [ -w /dev/shm ] && [ "$(stat -c %d /dev/shm)" != "$(stat -c %d "$work")" ]; then
  other=$(mktemp -d -p /dev/shm)
  echo secret > "$other/sec.txt"
  chmod 0600 "$other/sec.txt"
  headless "[move $other/sec.txt moved.txt]"
  check "[move] of a 0600 file across file systems: 0600" test "$(stat -c %a moved.txt 2>/dev/null)" = 600
  check "[move] across file systems: the source is gone" test ! -e "$other/sec.txt"
  rm -rf "$other"
else
  skip "a move across file systems needs /dev/shm on another file system"
fi

# [rename] of the open document's file: the document follows it, and its
# save writes the new name, never the old one again.
printf 'old\r\n' > r.txt
headless "[e r.txt][rename . b.txt][line 1]'X'[save]"
check "[rename] of the open file: the old name is not made again" test ! -e r.txt
check "[rename] of the open file: the save writes the new name" grep -q "^Xold" b.txt

# [record] and [getimm] refuse a FIFO (never hang) and a device.
mkfifo ff
for command in record getimm; do
  batch "[$command ff]" a.txt
  check "[$command] onto a FIFO: ends with status 1" test "$status" -eq 1
  check "[$command] onto a FIFO: said why" said "[$command] ff"
  check "[$command] onto a FIFO: the FIFO stays" test -p ff
done
batch "[record /dev/null]" a.txt
check "[record] onto a device: refused" said "[record] /dev/null"

# A source that is no plain file (missing, a device that never ends, a
# FIFO that nobody writes, a folder) is named with its reason and fails
# the run, as a target that cannot be written does; a FIFO is never waited
# on, and no target is made.
mkdir -p adir
for command in copy move; do
  for source in missing.txt /dev/urandom ff adir; do
    rm -f target.txt
    batch "[$command $source target.txt]" a.txt
    check "[$command] from $source: status 1" test "$status" -eq 1
    check "[$command] from $source: names the source and why" \
      grep -qE -- "\[$command\] $source: (No such file|.*socket|Is a directory)" err
    check "[$command] from $source: no target made" test ! -e target.txt
  done
done
check "the FIFO and the folder stay" test -p ff -a -d adir

# A save refused for a reason of the system's gives that reason, naming
# the file.
ln -s loop.txt loop.txt
batch "[save loop.txt]" a.txt
check "[save NAME] through links that go round: status 1" test "$status" -eq 1
check "[save NAME] through links that go round: names the file and the reason" \
  grep -q "loop.txt: .*Too many levels of symbolic links" err

# A batch run names the command, the file and the reason of a failed write.
batch "[rename nothing.txt other.txt]" a.txt
check "/B: a failed [rename] names its file and reason" said "[rename] nothing.txt: No such file or directory"
batch "[writeini $work/nofolder/x.ini,S,K,V]" a.txt
check "/B: a failed [writeini] names its file" said "[writeini] $work/nofolder/x.ini"
check "/B: a failed write ends with status 1" test "$status" -eq 1

# The file log keeps what another editor wrote to it while this one ran.
printf '3       0   2026/01/01 10:00:00 %s/k2.txt\r\n' "$work" > seed.ini
echo k1 > k1.txt
echo k2 > k2.txt
rm -f home/FILE.INI
headless "[e k1.txt][copy seed.ini home/FILE.INI][all quit]"
check "the file log keeps another editor's file" grep -q "$work/k2.txt" home/FILE.INI
check "the file log has this editor's file" grep -q "$work/k1.txt" home/FILE.INI

# A configured converter gets a name that begins with "-" as "./-...", never
# as an option.
cat > conv.sh <<'EOF'
#!/bin/sh
printf '%s\n' "$@" > "$(dirname "$0")/conv.args"
printf 'converted\r\n' > "$2"
EOF
chmod 0755 conv.sh
printf '[QXWORD]\nToTextCommand=%s %%1 %%2\n' "$work/conv.sh" > home/SCRIVANE.INI
echo w > -oProxyCommand=y.doc
headless "[wordtotxt -oProxyCommand=y.doc out2.txt]"
check "a converter: a name that begins with - gets ./" grep -qx './-oProxyCommand=y.doc' conv.args
rm -f home/SCRIVANE.INI

# An interrupted download leaves only a temporary of the editor's own,
# which the next download of that name takes away.
if command -v python3 > /dev/null; then
  cat > server.py <<'EOF'
import http.server, sys, time
class H(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        self.send_response(200)
        self.send_header("Content-Length", "100000")
        self.end_headers()
        self.wfile.write(b"x" * 1000)
        self.wfile.flush()
        if self.path == "/slow":
            time.sleep(30)
        else:
            self.wfile.write(b"x" * 99000)
    def log_message(self, *a): pass
s = http.server.ThreadingHTTPServer(("127.0.0.1", 0), H)
open(sys.argv[1], "w").write(str(s.server_port))
s.serve_forever()
EOF
  python3 server.py port &
  server_pid=$!
  for _ in $(seq 50); do [ -s port ] && break; sleep 0.1; done
  port=$(cat port)
  printf '[geturl http://127.0.0.1:%s/slow e1.txt]' "$port" > g.pro
  (HOME=$work SCRIVANE_HOME=$work/home TMPDIR=$work exec "$bin/scrivane" --headless g.pro > /dev/null 2>&1 < /dev/null) &
  pid=$!
  for _ in $(seq 100); do [ -n "$(find . -maxdepth 1 -name '.e1.txt.scrivane-tmp.*' -size +0)" ] && break; sleep 0.1; done
  kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  check "a killed download: its partial file is an editor's temporary" test -n "$(find . -maxdepth 1 -name '.e1.txt.scrivane-tmp.*')"
  check "a killed download: nothing else beside the target" test -z "$(find . -maxdepth 1 -name 'e1.txt.*')"
  headless "[geturl http://127.0.0.1:$port/full e1.txt]"
  check "the next download: the file is whole" test "$(stat -c %s e1.txt 2>/dev/null)" = 100000
  check "the next download: the killed one's temporary is gone" test -z "$(find . -maxdepth 1 -name '.e1.txt.scrivane-tmp.*')"
else
  skip "downloads need python3 for a server"
fi

# As an ordinary user: every command refuses a write-protected target and
# leaves its bytes alone. Root is not bound by permissions: a run as root
# runs the editor as the user nobody.
if [ "$(id -u)" -eq 0 ]; then
  nobody=$(id -u nobody 2>/dev/null) || nobody=
  if [ -n "$nobody" ]; then
    as_user=(setpriv --reuid="$nobody" --regid="$(id -g nobody)" --clear-groups)
    "${as_user[@]}" test -x "$bin/scrivane" -a -w "$work" || as_user=(unusable)
  fi
fi
if [ "${as_user[0]:-}" = unusable ] || { [ "$(id -u)" -eq 0 ] && [ ${#as_user[@]} -eq 0 ]; }; then
  skip "write-protected files need an ordinary user (nobody cannot run $bin/scrivane here)"
else
  rm -rf home && mkdir -m 0777 home
  printf 'kept\r\n' > kept.txt
  printf 'source\r\n' > src.txt
  printf '<a>x</a>\n' > src.xml
  chmod 0644 src.txt src.xml
  cases=("move:[move src2.txt ro.txt]"
         "copy:[copy src.txt ro.txt]"
         "savemark:[e src.txt][mark line][savemark ro.txt]"
         "record:[record ro.txt]"
         "getimm:[getimm ro.txt]"
         "writeini:[writeini $work/ro.txt,S,K,V]"
         "xml.save:[xml.load src.xml][xml.save ro.txt]"
         "txttopdf:[txttopdf src.txt ro.txt]")
  [ -e "$bin/libtranzel.so" ] && cases+=("big5togb:[big5togb src.txt ro.txt]")
  [ -n "$server_pid" ] && cases+=("geturl:[geturl http://127.0.0.1:$port/full ro.txt]")
  for case in "${cases[@]}"; do
    command=${case%%:*} macro=${case#*:}
    cp kept.txt ro.txt && chmod 0444 ro.txt
    cp src.txt src2.txt && chmod 0666 src2.txt
    batch "$macro" src.txt
    check "[$command] onto a write-protected file as a user: its bytes stay" same_bytes ro.txt kept.txt
    check "[$command] onto a write-protected file as a user: said" said "ro.txt"
    check "[$command] onto a write-protected file as a user: status 1" test "$status" -eq 1
  done
  # A save the system refuses gives its reason.
  mkdir -m 0555 closed
  batch "[save $work/closed/new.txt]" src.txt
  check "[save NAME] in a folder closed to the user: status 1" test "$status" -eq 1
  check "[save NAME] in a folder closed to the user: names the file and the reason" \
    grep -q "closed/new.txt: .*Permission denied" err
fi

# A full file system: [record] says so and leaves no empty file.
if [ "$(id -u)" -eq 0 ] && command -v unshare > /dev/null && mkdir -p mnt &&
   unshare -m --propagation private sh -c 'mount -t tmpfs -o size=64k tmpfs mnt' 2> /dev/null; then
  unshare -m --propagation private sh -c '
    mount -t tmpfs -o size=64k tmpfs mnt
    head -c 1M /dev/zero > mnt/fill 2> /dev/null
    cd "$1" && HOME=$1 SCRIVANE_HOME=$1/home TMPDIR=$1 timeout 60 "$2/scrivane" /B "/D=[record mnt/new.pro]" a.txt > out 2> err < /dev/null
    echo $? > status
    ls -A mnt > full.left' sh "$work" "$bin"
  check "[record] on a full disk: status 1" test "$(cat status)" -eq 1
  check "[record] on a full disk: said why" grep -q "\[record\] mnt/new.pro" err
  check "[record] on a full disk: no empty file left" test -z "$(grep -v '^fill$' full.left)"
else
  skip "a full file system needs root and a private mount (unshare -m)"
fi

if [ "$failures" -ne 0 ]; then echo "$failures failed"; exit 1; fi
echo "all passed"
