#!/usr/bin/env bash
# Installs the Debian packages of the given groups that dpkg reports missing;
# a second run does nothing. Run by an ordinary user, it installs through sudo.
#
#   scripts/deps.sh GROUP...
#
#   build     compile and link the program          (scripts/run, scripts/test, scripts/package)
#   run       what the program loads at run time    (scripts/run, scripts/test)
#   test      what the tests start and check with   (scripts/test)
#   fuzz      clang and libFuzzer                   (scripts/test --fuzz)
#   package   the Debian package's tools            (scripts/package)
set -euo pipefail

BUILD=(build-essential cmake qt6-base-dev qt6-svg-dev unixodbc-dev libsqlite3-dev libpq-dev libmariadb-dev)
# Qt loads its SQL drivers and translations, and the program its Japanese
# faces, without the linker seeing them.
RUN=(libqt6sql6-sqlite libqt6sql6-psql libqt6sql6-odbc libqt6sql6-mysql qt6-translations-l10n
     fonts-ipafont-gothic fonts-ipafont-mincho)
# The ODBC drivers of the test data sources, the PostgreSQL and MariaDB
# servers (the core packages: no system-wide server is started), the real X
# server and window manager of the window tests, and the install test's
# package and validators.
TEST=(libsqliteodbc odbc-postgresql postgresql mariadb-server-core mariadb-client-core
      xvfb xauth openbox wmctrl xdotool imagemagick x11-utils
      dpkg-dev desktop-file-utils appstream)
# libclang-rt-dev follows the default clang's version.
FUZZ=(clang libclang-rt-dev)
# dpkg-shlibdeps finds the package's library dependencies.
PACKAGE=(dpkg-dev)

(($#)) || { sed -n '5,11p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//' >&2; exit 2; }
wanted=()
for group in "$@"; do
  case "$group" in
    build) wanted+=("${BUILD[@]}") ;;
    run) wanted+=("${RUN[@]}") ;;
    test) wanted+=("${TEST[@]}") ;;
    fuzz) wanted+=("${FUZZ[@]}") ;;
    package) wanted+=("${PACKAGE[@]}") ;;
    *) echo "deps.sh: no package group '$group'" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${wanted[@]}"; do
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
