#!/usr/bin/env bash
# Installs the Debian packages the suite needs. Run as root (or with sudo)
# on Debian 12; safe to run again.
#   setup.sh           what building and running the programs needs
#   setup.sh --tests   that and what the tests and benchmarks need
# Each deliverable lists its packages in scripts/packages/<folder>.txt (to
# build and run) and scripts/packages/tests/<folder>.txt (tests and
# benchmarks): blank-separated names, # comments.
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
if [ ${#missing[@]} -gt 0 ]; then
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
echo "setup: all packages present"
