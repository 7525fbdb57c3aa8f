#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need.
# Only what dpkg reports missing is installed; a second run does nothing.
# Run by an ordinary user, it installs through sudo.
set -euo pipefail

PACKAGES=(
  build-essential cmake qt6-base-dev qt6-svg-dev qt6-translations-l10n
  libqt6sql6-sqlite libqt6sql6-psql libqt6sql6-odbc
  unixodbc-dev libsqlite3-dev libsqliteodbc
  fonts-ipafont-gothic fonts-ipafont-mincho
  xvfb xauth openbox wmctrl xdotool imagemagick x11-utils
  postgresql libpq-dev odbc-postgresql
  dpkg-dev desktop-file-utils appstream
  clang libclang-rt-14-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  as_root=()
  if [ "$(id -u)" != 0 ]; then
    command -v sudo >/dev/null || { echo "missing packages need root: install sudo or run as root" >&2; exit 1; }
    as_root=(sudo)
  fi
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
