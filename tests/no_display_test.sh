#!/usr/bin/env bash
# Without a display (a server, a cron job, an ssh session) every mode
# without a window runs, and every window ends with a message and status 1,
# never an abort or a hang. No display is: no DISPLAY, WAYLAND_DISPLAY or
# QT_QPA_PLATFORM at all; a DISPLAY on 127.0.0.1 whose port nobody listens
# on; and one whose listener accepts and never answers (a forwarded display
# of an ssh session gone stale).
# Usage: no_display_test.sh BIN_DIR
set -uo pipefail
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
peer=
trap '[ -n "$peer" ] && kill "$peer" 2>/dev/null; rm -rf "$work"' EXIT
export SCRIVANE_HOME=$work/home TMPDIR=$work
unset XDG_RUNTIME_DIR DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
failures=0
check() {  # check DESCRIPTION COMMAND...
  if "${@:2}"; then echo "ok: $1"; else echo "FAILED: $1"; failures=$((failures + 1)); fi
}
run() {  # run PROGRAM ARGS...: status in $status, error stream in $work/err
  (cd "$work" && timeout 60 "$bin/$1" "${@:2}" > "$work/out" 2> "$work/err" < /dev/null)
  status=$?
}
printf 'hello\n' > "$work/a.txt"
printf '[top]' > "$work/top.pro"
mkdir -p "$work/spool"

# Displays on 127.0.0.1 that no program can use.
/usr/bin/python3 "$here/display_peer.py" > "$work/peer" &
peer=$!
for _ in $(seq 100); do [ -s "$work/peer" ] && break; sleep 0.1; done
read -r silent nobody < "$work/peer"
if [ -z "${silent:-}" ] || [ -z "${nobody:-}" ]; then
  echo "FAILED: the display peer did not start"
  exit 1
fi
# No print server either, whatever this machine has: a port nobody listens on.
export CUPS_SERVER=127.0.0.1:$((6000 + nobody))

# Every program, in a fresh process each, with the display of the moment
# ($without says which).
every_program() {
  rm -f "$work/a.pdf"
  # The windows: a message that says why, and status 1 (an abort is 134, a
  # hang 124).
  while IFS='|' read -r mode words; do
    read -ra argv <<< "$words"
    run "${argv[@]}"
    check "$mode: status 1 $without (got $status)" test "$status" -eq 1
    check "$mode: says there is no display $without" grep -q "no display" "$work/err"
  done <<'EOF_MODES'
the editor's window|scrivane a.txt
the composer|postrel
the composer, addressed|postrel ann@example.org
the exporter's window|dabrix
the hex editor's window|octrune a.txt
the hex editor printing in its window|octrune a.txt -p
the picture browser|pictavo
the print preview|prentis a.txt
the print preview from a page|prentis a.txt /G1
the print preview with a status file|prentis a.txt /I='st.ini'
EOF_MODES

  # The modes without a window run as they do with a display.
  run scrivane /B "/D=[all quit]" a.txt
  check "scrivane /B runs (got $status) $without" test "$status" -eq 0
  run scrivane --headless top.pro a.txt
  check "scrivane --headless runs (got $status) $without" test "$status" -eq 0
  run octrune a.txt -w
  check "octrune -w runs (got $status) $without" test "$status" -eq 0
  run dabrix "$work/none.xls" "/O='$work/out.txt'"
  check "dabrix /O= reports a missing source with status 1 (got $status) $without" test "$status" -eq 1
  check "dabrix /O= names the missing source, not the display $without" grep -q "Could not find file" "$work/err"
  run prentis a.txt "/XP='$work/a.pdf'"
  check "prentis /XP= exports (got $status) $without" test "$status" -eq 0 -a -s "$work/a.pdf"
  run postrel "$work/none.ini" /send
  check "postrel /send with nothing to send ends with status 1 (got $status) $without" test "$status" -eq 1
  check "postrel /send says why $without" test -s "$work/err"
  # Printing and spool mode need a printer, not a display: with no print
  # server they say that it cannot be reached (or, where one answers, that
  # it has no printer).
  for words in "a.txt /P" "/N='$work/spool'"; do
    read -ra argv <<< "$words"
    run prentis "${argv[@]}"
    check "prentis $words without printers ends with status 1 (got $status) $without" test "$status" -eq 1
    check "prentis $words says it has no printer or print service $without" grep -qiE "printer|print service" "$work/err"
  done
}

without="without a display"
every_program

# Displays that are named but cannot be had: the connection is tried,
# within a short bound.
export DISPLAY=127.0.0.1:$nobody
without="with DISPLAY=$DISPLAY (nobody listens)"
every_program
export DISPLAY=localhost:$silent.0
without="with DISPLAY=$DISPLAY (accepts, never answers)"
every_program

[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
