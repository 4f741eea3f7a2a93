#!/usr/bin/env bash
# The programs writing into a folder other users may write (sticky, as
# /tmp), each in a fresh process as the user runs them, while a second
# account (nobody, through setpriv) has put links there to the user's own
# files, or files of its own anyone may write: no write follows the links
# or goes into such a file, a name the program made up beside the
# user's file is never written through them and is not written over
# unasked, and the user's files keep their bytes, modes and places. Only
# root can act as a second account: elsewhere the test is skipped.
# Usage: shared_folders_test.sh BIN_DIR
set -uo pipefail
bin=$(cd "$1" && pwd)
if [ "$(id -u)" -ne 0 ]; then echo "acting as a second account needs root (setpriv): skipped"; exit 0; fi
nobody=$(id -u nobody 2>/dev/null) || { echo "no user nobody: skipped"; exit 0; }
as_other=(setpriv --reuid="$nobody" --regid="$(id -g nobody)" --clear-groups)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 0755 "$work"
unset DISPLAY WAYLAND_DISPLAY
umask 022
failures=0
check() {  # check DESCRIPTION COMMAND...
  if "${@:2}"; then echo "ok: $1"; else echo "FAILED: $1"; failures=$((failures + 1)); fi
}
cd "$work" || exit 1
mkdir home keep shared
chmod 1777 shared
# batch MACRO FILE...: a /B run of the editor whose start-up runs MACRO;
# its status in $status, what it said in err.
batch() {
  printf 'def autoexec=%s\n' "$1" > job.pro
  HOME=$work SCRIVANE_HOME=$work/home TMPDIR=$work timeout 120 "$bin/scrivane" /B /P=job.pro "${@:2}" \
    > out 2> err < /dev/null
  status=$?
}
precious() {  # the user's file, as it was: bytes and mode
  printf 'precious\n' > keep/precious.txt
  chmod 0640 keep/precious.txt
}
kept() { [ "$(cat keep/precious.txt)" = precious ] && [ "$(stat -c %a keep/precious.txt)" = 640 ]; }
plant() {  # plant NAME: the other account links NAME in shared to the user's file
  "${as_other[@]}" ln -sfn "$work/keep/precious.txt" "shared/$1"
}
is_link() { [ -L "shared/$1" ]; }
said() { grep -qF -- "$1" err; }

printf '~[MT;500];report\r\n' > shared/report.txt
printf '<a>x</a>\n' > shared/in.xml
printf 'text\r\n' > shared/doc.txt

# Names the user gave: a link the other account put in the sticky folder
# is not followed (the kernel's rule, whatever the system's setting).
cases=("save:[e shared/doc.txt][save shared/out.txt]:out.txt"
       "xml.save:[xml.load shared/in.xml][xml.save shared/out.xml]:out.xml"
       "copy:[copy shared/doc.txt shared/copy.txt]:copy.txt"
       "txttopdf with a target:[txttopdf shared/report.txt shared/given.pdf]:given.pdf")
for case in "${cases[@]}"; do
  IFS=: read -r command macro name <<< "$case"
  precious
  plant "$name"
  batch "$macro"
  check "[$command] onto the other account's link: the user's file kept" kept
  check "[$command] onto the other account's link: the link stays" is_link "$name"
  check "[$command] onto the other account's link: said" said "$name"
done

# A name the command made up beside the user's file (report.pdf beside
# report.txt): never through the other account's link, and a file already
# there is not written over in a run that cannot ask.
precious
plant report.pdf
batch "[txttopdf shared/report.txt]"
check "[txttopdf] beside the text: the other account's link not followed" kept
check "[txttopdf] beside the text: said" said report.pdf
rm -f shared/report.pdf
batch "[txttopdf shared/report.txt]"
check "[txttopdf] beside the text: made when new" test "$(head -c 5 shared/report.pdf)" = "%PDF-"
cp shared/report.pdf first.pdf
batch "[txttopdf shared/report.txt]"
check "[txttopdf] again in a batch run: the PDF there is not written over" cmp -s shared/report.pdf first.pdf
check "[txttopdf] again in a batch run: said" said "report.pdf"

# The print program's own export, named by the user.
precious
plant x.pdf
HOME=$work SCRIVANE_HOME=$work/home TMPDIR=$work timeout 120 "$bin/prentis" shared/report.txt "/XP='shared/x.pdf'" \
  > out 2> err < /dev/null
status=$?
check "prentis /XP onto the other account's link: the user's file kept" kept
check "prentis /XP onto the other account's link: the link stays" is_link x.pdf
check "prentis /XP onto the other account's link: failed and said" test "$status" -ne 0 -a -n "$(grep x.pdf err)"

# The print program's debug log (/Debug=) and status file (/I=) named in
# the sticky folder: never written through the other account's link, nor
# into a file the other account made there for anyone to write; said, and
# a status file that cannot be written fails the run.
prentis_run() {  # prentis_run SWITCH...: an export with the switches; status in $status
  HOME=$work SCRIVANE_HOME=$work/home TMPDIR=$work timeout 120 "$bin/prentis" shared/report.txt \
    "/XP='$work/out.pdf'" "$@" > out 2> err < /dev/null
  status=$?
}
precious
plant p.log
prentis_run "/Debug='$work/shared/p.log'"
check "prentis /Debug onto the other account's link: the user's file kept" kept
check "prentis /Debug onto the other account's link: the link stays" is_link p.log
check "prentis /Debug onto the other account's link: said" said p.log
check "prentis /Debug onto the other account's link: the export still made" test "$status" -eq 0 -a -s out.pdf
rm -f shared/p.log
"${as_other[@]}" sh -c 'umask 0; : > shared/p.log'
prentis_run "/Debug='$work/shared/p.log'"
check "prentis /Debug into the other account's 0666 file: nothing written" test ! -s shared/p.log
check "prentis /Debug into the other account's 0666 file: said" said p.log
prentis_run "/Debug='$work/keep/own.log'"
check "prentis /Debug in the user's own folder: the line is written" grep -q "report.txt,  Size=" keep/own.log
check "prentis /Debug in the user's own folder: the log is the user's alone" test "$(stat -c %a keep/own.log)" = 600
precious
plant st.ini
prentis_run "/I='$work/shared/st.ini'"
check "prentis /I onto the other account's link: the user's file kept" kept
check "prentis /I onto the other account's link: the link stays" is_link st.ini
check "prentis /I onto the other account's link: failed and said" test "$status" -eq 1 -a -n "$(grep st.ini err)"

if [ "$failures" -ne 0 ]; then echo "$failures failed"; exit 1; fi
echo "all passed"
