#!/usr/bin/env bash
# Without a display (no DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM: a
# server, a cron job, an ssh session) every mode without a window runs, and
# every window ends at once with a message and status 1, never an abort.
# Usage: no_display_test.sh BIN_DIR
set -uo pipefail
bin=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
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

# The windows: a message that says why, and status 1 (an abort is 134, a
# hang 124).
while IFS='|' read -r mode words; do
  read -ra argv <<< "$words"
  run "${argv[@]}"
  check "$mode: status 1 without a display (got $status)" test "$status" -eq 1
  check "$mode: says there is no display" grep -q "no display" "$work/err"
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
check "scrivane /B runs (got $status)" test "$status" -eq 0
run scrivane --headless top.pro a.txt
check "scrivane --headless runs (got $status)" test "$status" -eq 0
run octrune a.txt -w
check "octrune -w runs (got $status)" test "$status" -eq 0
run dabrix "$work/none.xls" "/O='$work/out.txt'"
check "dabrix /O= reports a missing source with status 1 (got $status)" test "$status" -eq 1
check "dabrix /O= names the missing source, not the display" grep -q "Could not find file" "$work/err"
run prentis a.txt "/XP='$work/a.pdf'"
check "prentis /XP= exports (got $status)" test "$status" -eq 0 -a -s "$work/a.pdf"
run postrel "$work/none.ini" /send
check "postrel /send with nothing to send ends with status 1 (got $status)" test "$status" -eq 1
check "postrel /send says why" test -s "$work/err"

[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
