#!/usr/bin/env bash
# What the editor prints without a window reaches the user in the locale's
# character set: the document lines and variables of a --headless run and
# the boxes of a /B run come as UTF-8 in a UTF-8 locale, and stay Big5 in a
# Big5 locale (whether or not that locale is installed).
# Usage: terminal_text_test.sh BIN_DIR
set -uo pipefail
bin=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY
export HOME=$work SCRIVANE_HOME=$work/home TMPDIR=$work
failures=0
check() {  # check DESCRIPTION COMMAND...
  if "${@:2}"; then echo "ok: $1"; else echo "FAILED: $1"; failures=$((failures + 1)); fi
}
cd "$work" || exit 1
big5() { printf '%s' "$1" | iconv -f UTF-8 -t CP950; }
has() {  # has FILE BYTES: the file holds the bytes
  grep -qF -- "$2" "$1"
}

big5 '中文一行' > doc.txt
printf '\r\n' >> doc.txt
printf "[%%v='%s']" "$(big5 '天氣')" > m.pro
for locale in C.UTF-8 zh_TW.UTF-8; do
  LC_ALL=$locale timeout 60 "$bin/scrivane" --headless m.pro doc.txt > out 2> err < /dev/null
  check "$locale: the headless run ends well" test $? -eq 0
  check "$locale: the document line prints as UTF-8" has out '中文一行'
  check "$locale: a variable's text prints as UTF-8" has out "%v='天氣'"
done
LC_ALL=zh_TW.BIG5 timeout 60 "$bin/scrivane" --headless m.pro doc.txt > out 2> err < /dev/null
check "Big5 locale: the document line stays Big5" has out "$(big5 '中文一行')"
check "Big5 locale: the variable stays Big5" has out "$(big5 '天氣')"

printf 'def autoexec=[message_ok %s][all quit]\n' "$(big5 '完成了')" > box.pro
LC_ALL=C.UTF-8 timeout 60 "$bin/scrivane" /B /P=box.pro doc.txt > out 2> err < /dev/null
check "a batch run's box prints as UTF-8" has err '完成了'

if [ "$failures" -ne 0 ]; then echo "$failures failed"; exit 1; fi
echo "all passed"
