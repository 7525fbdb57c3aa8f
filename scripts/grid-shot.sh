#!/usr/bin/env bash
# Screenshot of the grid over a table with a composite text key, a binary
# column and a long multi-line text, under Xvfb with openbox:
#   scripts/grid-shot.sh [build/quorvel] [shot.png]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
binary="$(realpath "${1:-build/quorvel}")"
shot="$(realpath -m "${2:-grid-shot.png}")"
work="$(mktemp -d)"
trap 'kill "${app_pid:-}" "${wm_pid:-}" "${xvfb_pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
cp "$binary" "$work/quorvel"

sqlite3 "$work/docs.db" <<'SQL'
CREATE TABLE 文書 (区分 TEXT, 名前 TEXT, 画像 BLOB, 本文 TEXT, PRIMARY KEY (区分, 名前)) WITHOUT ROWID;
INSERT INTO 文書 VALUES
 ('報告', '月次', CAST(X'89504E470D0A1A0A' || zeroblob(2040) AS BLOB), '一行目' || char(10) || '二行目'),
 ('報告', '週次', X'FFD8FFE0', '短い本文'),
 ('議事録', '定例会', randomblob(2097152), printf('%.5000c', '長')),
 ('議事録', '臨時', X'', NULL);
SQL
printf '[Docs]\nDriver=SQLITE\nDatabase=docs.db\n' > "$work/aliases.ini"
# The font as the settings file names it, CP932 bytes of "ＭＳ Ｐゴシック".
printf '[MainForm]\r\nTop=20\r\nLeft=20\r\nHeight=420\r\nWidth=900\r\nPanelWidth=200\r\nFontName=%s\r\nFontSize=10\r\nFontColor=clWindowText\r\nFontBold=False\r\nFontItalic=False\r\nFontUnderline=False\r\nFontStrikeOut=False\r\nDefToolBar=True\r\nFontToolBar=True\r\n' \
  "$(printf '\x82\x6c\x82\x72\x20\x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e')" > "$work/Quorvel.ini"

unset QT_QPA_PLATFORM
# shellcheck source=../tests/smoke/xserver.sh
source "$root/tests/smoke/xserver.sh"
start_xvfb 1000x520
start_openbox
QUORVEL_ALIASES="$work/aliases.ini" "$work/quorvel" >"$work/out.log" 2>&1 &
app_pid=$!
wait_for_window || { cat "$work/out.log"; echo "no window" >&2; exit 1; }
sleep 1
read -r win_x win_y win_h < <(xwininfo -id "$window" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} /^  Height/ {h=$NF} END {print x, y, h}')
# Focus the tree by clicking its empty lower part; the root, the alias (lists
# its tables), expand it, its one table (opens in the grid).
xdotool mousemove --sync "$((win_x + 60))" "$((win_y + win_h - 60))" click 1; sleep 0.5
for key in Home Down Right Down; do xdotool key "$key"; sleep 1; done
# Tab takes the focus from the tree to the grid, then to the picture cell of
# the first row; a key typed there is refused with the field's message.
for _ in 1 2 3; do xdotool key Tab; sleep 0.5; done
xdotool key a; sleep 1
import -window root "$shot"
echo "$shot"
