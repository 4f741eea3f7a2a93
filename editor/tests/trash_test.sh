#!/usr/bin/env bash
# [xdel] (and [del] and [erase] of a folder) as the user runs them, each in
# a fresh --headless process: what goes goes to the user's trash where the
# desktops keep it, made for the user alone when there is none; a file on
# another file system goes to the trash at the top of that file system
# (an administrator's sticky .Trash, else the user's own .Trash-UID);
# where no trash of the user's own can be had nothing moves, %Error is 1,
# the reason is said and nothing claims the file went to the trash; and
# no folder is ever made among the user's files.
# Usage: trash_test.sh BIN_DIR
set -uo pipefail
bin=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
work=$(cd "$work" && pwd -P)
unset DISPLAY WAYLAND_DISPLAY XDG_DATA_HOME
umask 022
failures=0
check() {  # check DESCRIPTION COMMAND...
  if "${@:2}"; then echo "ok: $1"; else echo "FAILED: $1"; failures=$((failures + 1)); fi
}
skip() { echo "skipped: $1"; }
# headless MACRO: a run in docs/ with its home in home/ (no ~/.local at
# first); the report in out, the messages in err.
headless() {
  printf '%s' "$1" > "$work/m.pro"
  (cd "$work/docs" && HOME=$work/home SCRIVANE_HOME=$work/settings TMPDIR=$work/tmp \
     timeout 60 "$bin/scrivane" --headless "$work/m.pro" > "$work/out" 2> "$work/err" < /dev/null)
}
files_under() { (cd "$1" && find . -mindepth 1 | sort | tr '\n' ' '); }
modes() { stat -c %a "$@" | sort -u | tr '\n' ' '; }
cd "$work" || exit 1
mkdir -p home docs/info other/dir settings tmp elsewhere
trash=$work/home/.local/share/Trash

# No ~/.local/share: the trash is made there, the user's alone; the file
# keeps its bytes and its record says where it was; a file of another
# folder goes there too; the user's own info/ folder gets nothing.
echo mine > docs/notes.txt
echo "the user's own" > docs/info/notes.txt
echo other > other/dir/x.txt
mkdir -p docs/old/inner
headless "[xdel notes.txt][%a=%Error][xdel $work/other/dir/x.txt][%b=%Error][erase old][%c=%Error]"
check "[xdel]: %Error 0" grep -qx "%a=0" out
check "[xdel]: into ~/.local/share/Trash" test "$(cat "$trash/files/notes.txt" 2>/dev/null)" = mine
check "[xdel]: the trash is the user's alone" test "$(modes "$trash" "$trash/files" "$trash/info")" = "700 "
check "[xdel]: its record says where it was" grep -qx "Path=$work/docs/notes.txt" "$trash/info/notes.txt.trashinfo"
check "[xdel]: a file of another folder goes to the same trash" \
  test "$(cat "$trash/files/x.txt" 2>/dev/null)" = other -a ! -e other/dir/x.txt
check "[xdel]: %Error 0 for the other folder's file" grep -qx "%b=0" out
check "[erase] of a folder: into the trash whole" test -d "$trash/files/old/inner" -a ! -e docs/old
check "[erase] of a folder: %Error 0" grep -qx "%c=0" out
check "[xdel]: nothing made among the user's files" test "$(files_under docs)" = "./info ./info/notes.txt "

# A trash that is not the user's own (a link to another folder, a folder
# others may write) is refused: nothing moves, nothing is made, and the
# run says so instead of "moved to the trash".
for case in link open; do
  rm -rf home/.local elsewhere && mkdir -p home/.local/share elsewhere
  if [ "$case" = link ]; then ln -s "$work/elsewhere" "$trash"; else mkdir -m 0777 "$trash"; fi
  echo kept > docs/keep.txt
  headless "[xdel keep.txt][%a=%Error]"
  check "a trash that is a $case: %Error 1" grep -qx "%a=1" out
  check "a trash that is a $case: the file stays" test "$(cat docs/keep.txt)" = kept
  check "a trash that is a $case: nothing made" test -z "$(ls -A elsewhere)" -a "$(files_under docs)" = "./info ./info/notes.txt ./keep.txt "
  check "a trash that is a $case: names the file and the trash" grep -q "keep.txt: .*Trash" err
  check "a trash that is a $case: never claims it went" test -z "$(grep -i "moved to the trash" out err)"
done
rm -rf home/.local docs/keep.txt

# A file on another file system: the trash at its top, never a copy in the
# home trash; that trash must be the user's own too.
if [ "$(id -u)" -eq 0 ] && command -v unshare > /dev/null && mkdir -p mnt &&
   unshare -m --propagation private sh -c 'mount -t tmpfs -o size=1m tmpfs mnt' 2> /dev/null; then
  cat > inner.sh << 'EOF'
work=$1 bin=$2
mount -t tmpfs -o size=1m tmpfs "$work/mnt" || exit 1
run() {  # run NAME MACRO
  printf '%s' "$2" > "$work/m.pro"
  (cd "$work/docs" && HOME=$work/home SCRIVANE_HOME=$work/settings TMPDIR=$work/tmp \
     timeout 60 "$bin/scrivane" --headless "$work/m.pro" > "$work/$1.out" 2> "$work/$1.err" < /dev/null)
}
mkdir -p "$work/mnt/sub"
echo b > "$work/mnt/sub/b.txt"
run own "[xdel $work/mnt/sub/b.txt][%a=%Error]"
stat -c %a "$work/mnt/.Trash-0" "$work/mnt/.Trash-0/files" "$work/mnt/.Trash-0/info" | sort -u > "$work/own.modes"
cat "$work/mnt/.Trash-0/files/b.txt" > "$work/own.kept" 2>/dev/null
cp "$work/mnt/.Trash-0/info/b.txt.trashinfo" "$work/own.info" 2>/dev/null
ls -A "$work/mnt/sub" > "$work/own.left"
# .Trash-0 of another user's: refused.
rm -rf "$work/mnt/.Trash-0" && mkdir -m 0700 "$work/mnt/.Trash-0" && chown nobody "$work/mnt/.Trash-0"
echo c > "$work/mnt/sub/c.txt"
run theirs "[xdel $work/mnt/sub/c.txt][%a=%Error]"
ls -A "$work/mnt/sub" > "$work/theirs.left"
ls -A "$work/mnt/.Trash-0" > "$work/theirs.made"
# An administrator's sticky .Trash: the user's own folder in it.
mkdir -m 1777 "$work/mnt/.Trash"
run admin "[xdel $work/mnt/sub/c.txt][%a=%Error]"
cat "$work/mnt/.Trash/0/files/c.txt" > "$work/admin.kept" 2>/dev/null
stat -c %a "$work/mnt/.Trash/0" > "$work/admin.modes"
EOF
  unshare -m --propagation private bash inner.sh "$work" "$bin"
  check "another file system: %Error 0" grep -qx "%a=0" own.out
  check "another file system: into its .Trash-UID, the user's alone" test "$(cat own.kept 2>/dev/null)" = b -a "$(cat own.modes)" = 700
  check "another file system: the record names it from the top" grep -qx "Path=sub/b.txt" own.info
  check "another file system: nothing in the home trash" test ! -e "$trash"
  check "another file system: the file is gone from its folder" test -z "$(cat own.left)"
  check "another user's .Trash-UID: %Error 1" grep -qx "%a=1" theirs.out
  check "another user's .Trash-UID: the file stays" grep -qx c.txt theirs.left
  check "another user's .Trash-UID: nothing made in it" test -z "$(cat theirs.made)"
  check "another user's .Trash-UID: said why" grep -q "c.txt: .*another user" theirs.err
  check "an administrator's sticky .Trash: the user's folder in it" test "$(cat admin.kept 2>/dev/null)" = c -a "$(cat admin.modes)" = 700
else
  skip "another file system needs root and a private mount (unshare -m)"
fi

if [ "$failures" -ne 0 ]; then echo "$failures failed"; exit 1; fi
echo "all passed"
