#!/usr/bin/env bash
# Prepares the sample alias once per build folder and prints the alias file's
# path, for QUORVEL_ALIASES:
#
#   export QUORVEL_ALIASES="$(sample/prepare.sh build)"
#
# Writes <build>/sample/{sample.db,aliases.ini} (beside quorvel_sample) and, beside the quorvel
# binary in <build>, the CP932 files Name.txt, 社員.txt and 売上明細.txt.
# A second run finds <build>/sample/.prepared and does nothing more.
# Beside the binary it also writes, when none is there, the Quorvel.ini an
# installation starts with: the tree at the panel's design width, so the grid
# of the sample table has room.
set -euo pipefail

if [[ $# -ne 1 ]]; then
  echo "usage: $0 <build-dir>" >&2
  exit 2
fi
build="$(cd "$1" && pwd)"
data="$build/sample"
marker="$data/.prepared"

if [[ ! -f $marker || ! -f $data/sample.db || ! -f $data/aliases.ini ]]; then
  cmake --build "$build" --target quorvel_sample >&2
  "$build/sample/quorvel_sample" "$data" "$build" >&2
  touch "$marker"
fi
[[ -e $build/Quorvel.ini ]] || cp "$(dirname "${BASH_SOURCE[0]}")/../packaging/Quorvel.ini" "$build/Quorvel.ini"
echo "$data/aliases.ini"
