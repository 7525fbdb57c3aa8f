# Sourced by smoke.sh with the program running: $window, $work and $shots are set.
# Clicks the alias "Sample", expands it, clicks the table 顧客, and takes a screenshot.

# Column titles for 顧客, CP932 bytes: 番号, 氏名.
printf '\x94\xd4\x8d\x86\r\n\x8e\x81\x96\xbc\r\n' > "$work/顧客.txt"

# The visible top-level window titled Quorvel (Qt also keeps an invisible one).
main_win="$(xdotool search --onlyvisible --name '^Quorvel$' | head -n 1)"
[ -n "$main_win" ] || fail "no visible window titled Quorvel"
window="$main_win" # the close that follows must reach the visible window
read -r win_x win_y < <(xwininfo -id "$main_win" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} END {print x, y}')
click_at() { xdotool mousemove --sync "$((win_x + $1))" "$((win_y + $2))" click 1; sleep 0.8; }

# Vertical centres of the text lines in the left pane (below the toolbars),
# from a capture of the window: the caption panel first, then the tree's rows.
band_top=82
text_rows() {
  import -window root "$work/screen.png"
  convert "$work/screen.png" -crop "110x400+$((win_x + 12))+$((win_y + band_top))" +repage -colorspace Gray -threshold 45% -negate \
    -resize '1x400!' -threshold 1% txt:- |
    awk -F'[,:]' -v top="$band_top" '/^[0-9]/ { dark = ($0 ~ /#FFFFFF|white|gray\(255/) ;
      if (dark && start < 0) start = $2; if (!dark && start >= 0) { print top + int((start + $2 - 1) / 2); start = -1 } }
      BEGIN { start = -1 }'
}

mapfile -t rows < <(text_rows)
echo "text rows: ${rows[*]}"
[ "${#rows[@]}" -ge 3 ] || fail "tree rows not found: ${rows[*]}"
click_at 60 "${rows[2]}"                                 # caption, root, then the alias
grep -q "$(printf '\x8c\xda\x8b\x71')" "$work/Temp_Table.dat" 2>/dev/null \
  || fail "clicking the alias listed no tables: $(tr '\r\n' '  ' < "$work/Temp_Table.dat" 2>/dev/null)"
xdotool key Right; sleep 0.5                             # expand the alias node
# Rows are evenly spaced (the selected row's inverted text would fool the scan):
# 商品 and then 顧客 follow the alias.
pitch=$((rows[2] - rows[1]))
click_at 80 "$((rows[2] + 2 * pitch))"
import -window root "$shots/table_open.png"
echo "smoke: alias listed, table opened"
