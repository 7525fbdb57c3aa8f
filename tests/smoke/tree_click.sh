# Sourced by smoke.sh with the program running: $window, $work and $shots are set.
# Clicks the alias "Sample", expands it, clicks the table 顧客, and takes a screenshot.

# Column titles for 顧客, CP932 bytes: 番号, 氏名.
printf '\x94\xd4\x8d\x86\r\n\x8e\x81\x96\xbc\r\n' > "$work/顧客.txt"

# The visible top-level window titled Quorvel (Qt also keeps an invisible one).
main_win="$(xdotool search --onlyvisible --name '^Quorvel$' | head -n 1)"
[ -n "$main_win" ] || fail "no visible window titled Quorvel"
window="$main_win" # the close that follows must reach the visible window
read -r win_x win_y win_h < <(xwininfo -id "$main_win" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} /^  Height/ {h=$NF} END {print x, y, h}')

# Focus the tree by clicking its empty lower part, then walk it with the keyboard
# as a user may: every move of the selection activates the node once.
xdotool mousemove --sync "$((win_x + 60))" "$((win_y + win_h - 60))" click 1; sleep 0.5
xdotool key Home; sleep 0.3                              # the root
xdotool key Down; sleep 0.8                              # the alias: lists its tables
grep -q "$(printf '\x8c\xda\x8b\x71')" "$work/Temp_Table.dat" 2>/dev/null \
  || fail "selecting the alias listed no tables: $(tr '\r\n' '  ' < "$work/Temp_Table.dat" 2>/dev/null)"
xdotool key Right; sleep 0.5                             # expand it
xdotool key Down; sleep 0.5                              # 商品
xdotool key Down; sleep 1                                # 顧客: opens in the grid
import -window root "$shots/table_open.png"
echo "smoke: alias listed, table opened"
