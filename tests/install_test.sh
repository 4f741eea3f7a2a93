#!/usr/bin/env bash
# Installs the build to a temporary prefix, as the README says (stripped),
# and checks what a desktop gets: the programs through PREFIX/bin, their
# libraries and the data they read beside them and nothing else of the
# build, programs the size of their code, one valid desktop entry per
# windowed program (Chinese and English names, the MIME types it opens, its
# icon) and the icons themselves.
# Usage: install_test.sh BUILD_DIR
set -uo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
failures=0
check() {  # check DESCRIPTION COMMAND...
  if "${@:2}"; then echo "ok: $1"; else echo "FAILED: $1"; failures=$((failures + 1)); fi
}

if ! cmake --install "$build" --prefix "$prefix" --strip > "$prefix/install.log" 2>&1; then
  cat "$prefix/install.log"
  echo "FAILED: cmake --install"
  exit 1
fi
folder=$prefix/lib/scrivane

for program in scrivane prentis postrel dabrix octrune pictavo; do
  entry=$prefix/share/applications/$program.desktop
  check "$program: linked in bin" test -x "$prefix/bin/$program" -a -L "$prefix/bin/$program"
  check "$program: installed beside its data" test -x "$folder/$program"
  check "$program: desktop entry is valid" desktop-file-validate "$entry"
  check "$program: English name" grep -qi "^Name=$program$" "$entry"
  check "$program: Chinese name" grep -q "^Name\[zh_TW\]=$(sed -n 's/^Name=//p' "$entry") ." "$entry"
  check "$program: starts the installed program" grep -q "^Exec=\"$prefix/bin/$program\"" "$entry"
  check "$program: its icon" grep -q "^Icon=$program$" "$entry"
  check "$program: its window class" grep -q "^StartupWMClass=$program$" "$entry"
  for size in 16x16 32x32 48x48 256x256; do
    check "$program: $size icon" test -s "$prefix/share/icons/hicolor/$size/apps/$program.png"
  done
  check "$program: scalable icon" grep -q "<svg" "$prefix/share/icons/hicolor/scalable/apps/$program.svg"
  check "$program --help from the prefix" "$prefix/bin/$program" --help > /dev/null
done
check "the editor's entry opens text files" grep -q "^MimeType=.*text/plain;" "$prefix/share/applications/scrivane.desktop"
check "the browser's entry opens pictures" grep -q "^MimeType=.*image/jpeg;" "$prefix/share/applications/pictavo.desktop"
for program in prentis postrel dabrix octrune pictavo; do
  check "$program's entry leaves text files to the editor" \
    eval '! grep -q "^MimeType=.*text/plain" "$prefix/share/applications/$program.desktop"'
done
check "the exporter's entry opens workbooks" grep -q "^MimeType=.*application/vnd.ms-excel;" "$prefix/share/applications/dabrix.desktop"

for file in libtranzel.so libtranzel_dialogs.so liborthel.so libquadrell.so libcontexo.so SCRIVANE.PRO CMESSAGE.DAT MENU.LST \
            b5fix.dat ZEPHLINT/SUGEST.DIC printer.xml Quillar.TXT QLReadme.TXT; do
  check "$file installed" test -s "$folder/$file"
done
check "no build tool installed" test ! -e "$folder/orthel_mkdata"
# Only what the programs read: no dictionary source, training text or log
# of the build, nothing a test left in the build's program folder.
for left in ZEPHLINT/big5chk.log ZEPHLINT/train.lst ZEPHLINT/english.com ZEPHLINT/phrase.db \
            libplatform_test_plugin.so; do
  check "$left not installed" test ! -e "$folder/$left"
done
check "no training text installed" test -z "$(find "$folder" -name 'train_*')"
check "no log installed" test -z "$(find "$folder" -name '*.log')"

# Stripped: no debugging information or symbol table, so each program and
# library is about the size of its code and data.
for file in "$folder"/*; do
  [ -f "$file" ] && head -c 4 "$file" | grep -q ELF || continue
  name=${file##*/}
  check "$name: stripped" eval '! readelf -S "$file" | grep -qE "\.debug_info|\.symtab"'
  read -r text data _ < <(size -B "$file" | tail -n 1)
  bytes=$(stat -c %s "$file")
  check "$name: the size of its code ($bytes bytes for $((text + data)))" \
    test "$bytes" -le $(( (text + data) * 5 / 4 + 65536 ))
done

# The installed editor finds its message file beside itself.
work=$(mktemp -d -p "$prefix")
printf '[no such command]' > "$work/m.pro"
printf 'x\n' > "$work/a.txt"
SCRIVANE_HOME=$work/home "$prefix/bin/scrivane" --headless "$work/m.pro" "$work/a.txt" > "$work/out" 2> "$work/err"
check "the installed editor runs a macro with its messages" grep -q "^scrivane: Unknown command" "$work/err"

# The file managers' entries, installed and removed by the user's one command
# into a private data folder; they start the installed editor.
xdg=$work/xdg
XDG_DATA_HOME=$xdg SCRIVANE_HOME=$work/home "$folder/contexo-register" > "$work/out" 2> "$work/err"
check "contexo-register installs the entries" test $? -eq 0
app_entry=$xdg/applications/contexo-qxcontextmenu.desktop
check "the entries' applications entry is valid" desktop-file-validate "$app_entry"
check "the entries start the installed editor" grep -q "^Exec=\"$folder/scrivane\" -- %f" "$app_entry"
check "the Dolphin entry is there" test -x "$xdg/kio/servicemenus/contexo-qxcontextmenu.desktop"
XDG_DATA_HOME=$xdg SCRIVANE_HOME=$work/home "$folder/contexo-register" --remove > "$work/out" 2> "$work/err"
check "contexo-register --remove removes them" test $? -eq 0 -a ! -e "$app_entry" \
  -a ! -e "$xdg/kio/servicemenus/contexo-qxcontextmenu.desktop"
check "and the folders it made for them" test -z "$(find "$xdg" -mindepth 1)"
check "and the HomeDir it recorded" eval '! grep -q "HomeDir" "$work/home/registry.ini"'


[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
