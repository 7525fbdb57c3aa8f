#!/usr/bin/env bash
# The window with a table open under stored appearances: a large bold font in
# a custom colour, then each toolbar hidden. Screenshots land in one folder each.
set -euo pipefail
binary="$1"
shots="$2"
make_sample="$3"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
sample="$(mktemp -d)"
trap 'rm -rf "$sample"' EXIT
"$make_sample" "$sample"

settings() { # size colour bold standard-toolbar font-toolbar
  printf 'FontName=%s\r\nFontSize=%s\r\nFontColor=%s\r\nFontBold=%s\r\nFontItalic=False\r\nFontUnderline=False\r\nFontStrikeOut=False\r\nDefToolBar=%s\r\nFontToolBar=%s\r\n' \
    "$(printf '\x82\x6c\x82\x72\x20\x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e')" "$@"
}

run() {
  local name="$1"; shift
  # Command substitution drops the final line end: keep it behind a marker.
  local lines
  lines="$(settings "$@"; printf x)"
  SMOKE_SETTINGS="${lines%x}" SMOKE_ALIASES="$sample/aliases.ini" SMOKE_EXTRA="$here/tree_click.sh" \
    bash "$here/smoke.sh" "$binary" "$shots/$name"
}

run large_bold_colour 16 '$00A03000' True True True
run standard_toolbar_hidden 9 clWindowText False False True
run font_toolbar_hidden 9 clWindowText False True False
