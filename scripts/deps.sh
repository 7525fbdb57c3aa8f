#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need.
# Only what dpkg reports missing is installed; a second run does nothing.
set -euo pipefail

PACKAGES=(
  build-essential cmake qt6-base-dev qt6-svg-dev
  libqt6sql6-sqlite libqt6sql6-psql libqt6sql6-odbc
  unixodbc-dev libsqlite3-dev libsqliteodbc
  fonts-ipafont-gothic fonts-ipafont-mincho
  xvfb xauth openbox wmctrl xdotool imagemagick x11-utils
  postgresql
  clang libclang-rt-14-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
