#!/usr/bin/env bash
# Every program answers --help and -h with its usage and a wrong switch
# with the usage and status 2, without a display and without opening
# anything; the editor's unattended runs report failure in their status;
# a second editor start says on the terminal that it handed its files over;
# the window-less editor starts without Qt, curl, CUPS or fontconfig and
# loads curl when a command first needs it.
# Usage: command_line_test.sh BIN_DIR
set -uo pipefail
bin=$1
work=$(mktemp -d)
first_editor=
http_server=
cleanup() {
  [ -n "$first_editor" ] && kill "$first_editor" 2>/dev/null && wait "$first_editor" 2>/dev/null
  [ -n "$http_server" ] && kill "$http_server" 2>/dev/null && wait "$http_server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
# XDG_DATA_HOME: contexo-register installs there when it runs.
export SCRIVANE_HOME=$work/home TMPDIR=$work XDG_DATA_HOME=$work/data
unset XDG_RUNTIME_DIR DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
failures=0
check() {  # check DESCRIPTION COMMAND...
  if "${@:2}"; then echo "ok: $1"; else echo "FAILED: $1"; failures=$((failures + 1)); fi
}
run() {  # run PROGRAM ARGS...: status in $status, output in $work/out and $work/err
  (cd "$work" && "$bin/$1" "${@:2}" > "$work/out" 2> "$work/err" < /dev/null)
  status=$?
}
first_line() { head -n 1 "$1"; }

for program in scrivane prentis postrel dabrix octrune pictavo contexo-register; do
  for ask in --help -h; do
    run "$program" "$ask"
    check "$program $ask: status 0" test "$status" -eq 0
    check "$program $ask: usage on stdout" test "$(first_line "$work/out" | cut -d' ' -f1-2)" = "usage: $program"
    check "$program $ask: opens nothing" test ! -e "$work/$ask"
  done
  run "$program" --no-such-switch
  check "$program with a wrong switch: status 2" test "$status" -eq 2
  check "$program with a wrong switch: names it" grep -q -- "unknown switch --no-such-switch" "$work/err"
  check "$program with a wrong switch: shows the usage" grep -q "^usage: $program" "$work/err"
done

printf 'hello\n' > "$work/a.txt"
printf '[top]' > "$work/good.pro"
printf '[top][no such command]' > "$work/bad.pro"
run octrune "$work/a.txt" -P -w
check "octrune takes one-letter switches as its own (an unknown letter is ignored)" test "$status" -eq 0

# What each program does with a switch it does not know, a switch before the
# file and a file that is not there; none asks for a display.
while IFS='|' read -r what want said words; do
  eval "argv=($words)"
  run "${argv[@]}"
  check "$what: status $want (got $status)" test "$status" -eq "$want"
  [ -z "$said" ] || check "$what: says \"$said\"" grep -qF -- "$said" "$work/err"
  check "$what: asks for no display" eval '! grep -q "no display" "$work/err"'
done <<'EOF_CASES'
octrune: a switch before the file|0||octrune -c a.txt -w
octrune: an unknown letter is ignored, with a warning|0|octrune: -z is no switch of octrune|octrune a.txt -z -w
octrune: a second file is not opened|0|octrune: b.txt: only one file is opened|octrune a.txt b.txt -w
octrune: a missing file ends a run without a window, named once with the reason|1|octrune: 無法開啟檔案: missing.bin: No such file or directory|octrune missing.bin -w
contexo-register: a stray word is refused|2|contexo-register: extra: it takes no argument but --remove; nothing was changed|contexo-register extra
contexo-register: a stray word after --remove is refused|2|contexo-register: extra: it takes no argument but --remove|contexo-register --remove extra
prentis: a switch it does not know is ignored, with a warning|0|prentis: /Q is no switch of prentis; ignored|prentis a.txt /Q "/XP='q.pdf'"
postrel: a switch it does not know is ignored, with a warning|1|postrel: /Q is no switch of postrel|postrel none.ini /send /Q
scrivane: a wrong switch in a batch run|2|unknown switch /Q|scrivane /B /Q
scrivane: a wrong switch before /B|2|usage: scrivane|scrivane /Q /B a.txt
scrivane: a wrong switch of a window run|2|unknown switch /Q|scrivane /Q a.txt
EOF_CASES
check "prentis exported despite the switch it ignored" test -s "$work/q.pdf"
check "contexo-register installed nothing when refused" test ! -e "$work/data"
run scrivane --headless good.pro a.txt
check "scrivane --headless: status 0 when the macro ran" test "$status" -eq 0
run scrivane --headless bad.pro a.txt
check "scrivane --headless: status 1 when the macro ended in an error" test "$status" -eq 1
check "scrivane --headless: the error number is reported" grep -q "^error 50" "$work/out"

links_none_of() {  # links_none_of PROGRAM PATTERN
  ! readelf -d "$1" | grep NEEDED | grep -qiE "$2"
}
check "scrivane links no Qt, curl, CUPS or fontconfig" links_none_of "$bin/scrivane" "qt6|curl|cups|fontconfig"
mkdir -p "$work/site"
printf 'over http\r\n' > "$work/site/page.txt"
(cd "$work/site" && exec python3 -u -m http.server 0 --bind 127.0.0.1 > "$work/http.log" 2>&1) &
http_server=$!
port=
for _ in $(seq 100); do
  port=$(sed -n 's/.* port \([0-9]*\).*/\1/p' "$work/http.log" | head -n 1)
  [ -n "$port" ] && break
  sleep 0.1
done
printf 'def autoexec=[http.get http://127.0.0.1:%s/page.txt got.txt][all quit]\r\n' "$port" > "$work/get.pro"
run scrivane /B /P=get.pro
check "a batch run downloads over HTTP (curl loaded on its first call)" grep -q "over http" "$work/got.txt"
check "and ends with status 0" test "$status" -eq 0

# A second start hands its files to the editor already running and says so.
(cd "$work" && QT_QPA_PLATFORM=offscreen exec "$bin/scrivane" a.txt > "$work/first.out" 2>&1 < /dev/null) &
first_editor=$!
for _ in $(seq 300); do
  [ -S "$work/scrivane-$(id -u)/scrivane.sock" ] && break
  sleep 0.1
done
(cd "$work" && QT_QPA_PLATFORM=offscreen timeout 60 "$bin/scrivane" a.txt > "$work/out" 2> "$work/err" < /dev/null)
status=$?
check "a second editor start ends with status 0" test "$status" -eq 0
check "a second editor start says it handed the files over" grep -q "handed over to the editor already running: .*a.txt" "$work/out"

[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
