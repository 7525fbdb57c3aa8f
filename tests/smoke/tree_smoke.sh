#!/usr/bin/env bash
# The real-window test again over a small SQLite sample: tree_click.sh opens a
# table from the tree between start and close.
set -euo pipefail
binary="$1"
shots="$2"
make_sample="$3"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
sample="$(mktemp -d)"
trap 'rm -rf "$sample"' EXIT
"$make_sample" "$sample"
SMOKE_ALIASES="$sample/aliases.ini" SMOKE_EXTRA="$here/tree_click.sh" bash "$here/smoke.sh" "$binary" "$shots"
