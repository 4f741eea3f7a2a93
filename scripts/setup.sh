#!/usr/bin/env bash
# Installs the Debian packages the suite needs. Run as root (or with sudo)
# on Debian 12; safe to run again.
#   setup.sh           what building and running the programs needs
#   setup.sh --tests   that and what the tests and benchmarks need
# Each deliverable lists its packages in scripts/packages/<folder>.txt (to
# build and run) and scripts/packages/tests/<folder>.txt (tests and
# benchmarks): blank-separated names, # comments.
# While another package manager (often the automatic upgrade of a fresh
# machine) holds its lock, it waits, at most SETUP_LOCK_WAIT seconds (900).
set -euo pipefail
cd "$(dirname "$0")"
lists=(packages/*.txt)
case "${1:-}" in
  "") ;;
  --tests) lists+=(packages/tests/*.txt) ;;
  *) echo "usage: setup.sh [--tests]" >&2; exit 2 ;;
esac
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
packages=()
for list in "${lists[@]}"; do
  while read -r line; do
    line=${line%%#*}
    for p in $line; do packages+=("$p"); done
  done < "$list"
done
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# On a fresh machine the automatic upgrade job often holds the package
# manager's locks for minutes: wait for them (up to lock_wait seconds)
# instead of failing, and say so. apt-get install waits for the dpkg lock
# itself (DPkg::Lock::Timeout); the package lists' lock it does not wait for.
lock_wait=${SETUP_LOCK_WAIT:-900}
apt_get=($SUDO apt-get -o "DPkg::Lock::Timeout=$lock_wait")
lock_holder() {  # the lock held, and by what; nothing when none is
  $SUDO lslocks --noheadings --raw --output PATH,COMMAND,PID 2>/dev/null |
    grep -E '^/var/(lib/dpkg/lock(-frontend)?|lib/apt/lists/lock|cache/apt/archives/lock) ' | head -n 1
}
wait_for_locks() {  # sets lock_was_held when it had to wait
  local held waited=0
  lock_was_held=
  while held=$(lock_holder) && [ -n "$held" ]; do
    if [ -z "$lock_was_held" ]; then
      lock_was_held=yes
      read -r path command pid <<< "$held"
      echo "setup: waiting for the package manager: $command (process $pid) holds $path;" \
           "waiting up to $((lock_wait / 60)) minutes"
    fi
    if [ "$waited" -ge "$lock_wait" ]; then
      echo "setup: the package manager's lock is still held after $((lock_wait / 60)) minutes" >&2
      return 1
    fi
    sleep 2
    waited=$((waited + 2))
  done
}
if [ ${#missing[@]} -gt 0 ]; then
  wait_for_locks
  # The lists' lock may be taken between the look and the update: then wait
  # and try again.
  until "${apt_get[@]}" update; do
    status=$?
    wait_for_locks
    [ -n "$lock_was_held" ] || exit "$status"
  done
  wait_for_locks
  DEBIAN_FRONTEND=noninteractive "${apt_get[@]}" install -y --no-install-recommends "${missing[@]}"
fi
echo "setup: all packages present"
