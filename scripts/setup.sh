#!/usr/bin/env bash
# Installs every Debian package the build, the programs and the tests need.
# Run as root on Debian 12; safe to run again.
set -euo pipefail
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
packages=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev
  libhpdf-dev libcurl4-openssl-dev libjpeg62-turbo-dev
  unixodbc-dev odbc-mdbtools libsqliteodbc libfreexl-dev sqlite3
  fonts-arphic-uming fonts-arphic-gbsn00lp
  python3-aiosmtpd python3-pyftpdlib poppler-utils poppler-data
  libcups2-dev libfontconfig-dev
  cups cups-bsd printer-driver-cups-pdf
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
echo "setup: all packages present"
