#!/usr/bin/env bash
# The editor run without a window by a user who may not write a file: [save],
# [savemark] and [copy] onto it fail with an error and leave its bytes alone
# (a save writes a new file beside the target and renames it over, which the
# folder alone would allow), the document stays modified, and a file the
# user may write is still saved. A file that a rename would not keep the
# same (a hard link, another user's file, a file in a folder the user may
# not write) is saved in place and keeps its inode and owner. Root is not
# bound by permissions, so a run as root runs the editor as the user
# nobody; root's own save of another user's file leaves that user its owner.
# Usage: write_protected_files_test.sh BIN_DIR
set -uo pipefail
bin=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 0777 "$work"
unset DISPLAY WAYLAND_DISPLAY
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  nobody=$(id -u nobody 2>/dev/null) || { echo "no user nobody to run as: skipped"; exit 0; }
  as_user=(setpriv --reuid="$nobody" --regid="$(id -g nobody)" --clear-groups)
  # A private temp folder may be closed to that user: /tmp is not.
  if ! "${as_user[@]}" test -w "$work"; then
    rm -rf "$work"
    work=$(mktemp -d -p /tmp) && chmod 0777 "$work"
  fi
  if ! "${as_user[@]}" test -x "$bin/scrivane" -a -w "$work"; then
    echo "the user nobody cannot run $bin/scrivane here: skipped"
    exit 0
  fi
fi
failures=0
check() {  # check DESCRIPTION COMMAND...
  if "${@:2}"; then echo "ok: $1"; else echo "FAILED: $1"; failures=$((failures + 1)); fi
}
headless() {  # headless MACRO: output in $work/out
  printf '%s' "$1" > "$work/m.pro"
  (cd "$work" && HOME=$work SCRIVANE_HOME=$work/home TMPDIR=$work \
     timeout 60 "${as_user[@]}" "$bin/scrivane" --headless "$work/m.pro" > "$work/out" 2> "$work/err" < /dev/null)
}
same_bytes() { cmp -s "$1" "$2"; }

printf 'kept\r\n' > "$work/kept.txt"
printf 'source\r\n' > "$work/src.txt"
for target in ro.txt ro.utf8 mark.txt copy.txt; do
  cp "$work/kept.txt" "$work/$target"
  chmod 0444 "$work/$target"
done
printf '\xe4\xb8\xad\xe6\x96\x87\n' > "$work/ro.utf8"  # UTF-8 text goes through the encoder
chmod 0444 "$work/ro.utf8"
cp "$work/ro.utf8" "$work/ro.utf8.orig"

headless "[e ro.txt][line 1]'X'[save]"
check "[save] of a write-protected file: error 29" grep -q "^error 29" "$work/out"
check "[save] of a write-protected file: its bytes stay" same_bytes "$work/ro.txt" "$work/kept.txt"
check "[save] of a write-protected file: still modified" grep -q "ro.txt (modified)" "$work/out"

headless "[e ro.utf8][line 1]'X'[save]"
check "[save] of a write-protected UTF-8 file: error 29" grep -q "^error 29" "$work/out"
check "[save] of a write-protected UTF-8 file: its bytes stay" same_bytes "$work/ro.utf8" "$work/ro.utf8.orig"

headless "[e src.txt][line 1]'X'[save ro.txt]"
check "[save name] onto a write-protected file: error 29" grep -q "^error 29" "$work/out"
check "[save name] onto a write-protected file: its bytes stay" same_bytes "$work/ro.txt" "$work/kept.txt"

headless "[e src.txt][line 1][mark line][savemark mark.txt]"
check "[savemark] onto a write-protected file: error 29" grep -q "^error 29" "$work/out"
check "[savemark] onto a write-protected file: its bytes stay" same_bytes "$work/mark.txt" "$work/kept.txt"

headless "[copy src.txt copy.txt][%e=%Error]"
check "[copy] onto a write-protected file: %Error 1" grep -q "^%e=1" "$work/out"
check "[copy] onto a write-protected file: its bytes stay" same_bytes "$work/copy.txt" "$work/kept.txt"

cp "$work/kept.txt" "$work/rw.txt"
chmod 0666 "$work/rw.txt"
headless "[e rw.txt][line 1]'X'[save]"
check "[save] of a writable file: no error" grep -q "^error 0" "$work/out"
check "[save] of a writable file: written" grep -q "^Xkept" "$work/rw.txt"

# A file a rename would not keep the same is written in place: a hard
# link's other name sees the save, another user's writable file stays
# theirs, a writable file in a folder closed to the user is saved. Each
# keeps its inode. Another owner needs root (the run is then nobody's).
printf 'one\r\n' > "$work/linked.txt"
ln "$work/linked.txt" "$work/other-name.txt"
mkdir "$work/closed"
printf 'one\r\n' > "$work/closed/in.txt"
cases=("linked.txt:other-name.txt" "closed/in.txt:closed/in.txt")
if [ "$(id -u)" -eq 0 ]; then
  printf 'one\r\n' > "$work/root-owned.txt"
  cases+=("root-owned.txt:root-owned.txt")
else
  echo "skipped: another user's file needs root"
fi
chmod 0666 "$work/linked.txt" "$work/closed/in.txt" "$work/root-owned.txt" 2>/dev/null
# As root the run is nobody's: the link and the closed folder's file are
# made its own, so that each case has one reason only.
[ "$(id -u)" -eq 0 ] && chown nobody "$work/linked.txt" "$work/closed/in.txt"
chmod 0555 "$work/closed"
for case in "${cases[@]}"; do
  name=${case%%:*} seen=${case#*:}
  inode=$(stat -c %i "$work/$name") owner=$(stat -c %U "$work/$name")
  headless "[e $name][line 1]'X'[save]"
  check "[save] of $name: no error" grep -q "^error 0" "$work/out"
  check "[save] of $name: $seen holds the new text" same_bytes "$work/$seen" <(printf 'Xone\r\n')
  check "[save] of $name: the same inode" test "$(stat -c %i "$work/$name")" = "$inode"
  check "[save] of $name: the same owner" test "$(stat -c %U "$work/$name")" = "$owner"
  check "[save] of $name: no temporary left" test -z "$(find "$work" -name ".${name##*/}.*")"
done
chmod 0755 "$work/closed"

# Written in place, a save whose text the file's encoding cannot hold fails
# before the file is touched, however far into the file the text lies.
for n in $(seq 20000); do printf '简体中文的内容和发展。\n'; done | iconv -f UTF-8 -t GBK > "$work/long.gb"
chmod 0666 "$work/long.gb"
ln "$work/long.gb" "$work/long-link.gb"
cp "$work/long.gb" "$work/long.orig"
headless "[e long.gb][bottom][cursor data][end line]'"$'\xFA\x40'"'[save]"  # no character in GB
check "in place, text the encoding cannot hold: error 252" grep -q "^error 252" "$work/out"
check "in place, text the encoding cannot hold: the file stays whole" same_bytes "$work/long-link.gb" "$work/long.orig"

# Root saving a file of another user leaves it that user's file. Root's
# settings and backups are its own: the folder nobody's runs made above is
# nobody's, and no backup of root's goes there.
if [ "$(id -u)" -eq 0 ]; then
  printf 'theirs\r\n' > "$work/theirs.txt"
  chown nobody "$work/theirs.txt"
  printf '%s' "[e theirs.txt][line 1]'X'[save]" > "$work/m.pro"
  (cd "$work" && HOME=$work SCRIVANE_HOME=$work/root-home TMPDIR=$work \
     timeout 60 "$bin/scrivane" --headless "$work/m.pro" > "$work/out" 2> "$work/err" < /dev/null)
  check "root's [save] of another user's file: written" grep -q "^Xtheirs" "$work/theirs.txt"
  check "root's [save] of another user's file: still theirs" test "$(stat -c %U "$work/theirs.txt")" = nobody
fi

echo "$failures failure(s)"
[ "$failures" -eq 0 ]
