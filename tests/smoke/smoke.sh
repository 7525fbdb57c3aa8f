#!/usr/bin/env bash
# Starts the built program, copied into a temporary folder, under Xvfb with
# openbox; checks its window, takes screenshots, closes it as a user would,
# and checks the files it leaves behind.
set -euo pipefail
# The settings file is CP932: compare bytes, not characters of the locale.
export LC_ALL=C
binary="$1"
shots="$2"
mkdir -p "$shots"
work="$(mktemp -d)"
trap 'kill "${app_pid:-}" "${wm_pid:-}" "${xvfb_pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
cp "$binary" "$work/quorvel"

fail() { echo "FAIL: $*" >&2; exit 1; }

# A display of our own.
unset QT_QPA_PLATFORM
# shellcheck source=xserver.sh
source "$(dirname "${BASH_SOURCE[0]}")/xserver.sh"
start_xvfb
start_openbox

# A settings file beside the binary places and sizes the outer frame.
printf '[MainForm]\r\nTop=120\r\nLeft=150\r\nHeight=500\r\nWidth=760\r\nPanelWidth=250\r\n' > "$work/Quorvel.ini"
# Further keys, in the order the program writes them (CRLF lines).
[ -z "${SMOKE_SETTINGS:-}" ] || printf '%s' "$SMOKE_SETTINGS" >> "$work/Quorvel.ini"

empty_aliases="$work/aliases.ini"
: > "$empty_aliases"
QUORVEL_ALIASES="${SMOKE_ALIASES:-$empty_aliases}" ODBCSYSINI="$work" ODBCINI="$work/odbc.ini" \
  "$work/quorvel" >"$work/out.log" 2>&1 &
app_pid=$!

wait_for_window || { cat "$work/out.log"; fail "no window titled Quorvel"; }
sleep 1

# Outer frame as the window manager reports it: left, top, width, height.
read -r frame_left frame_top frame_width frame_height < <(
  xwininfo -id "$window" -frame 2>/dev/null | awk '
    /Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /^  Width/ {w=$NF} /^  Height/ {h=$NF} END {print x, y, w, h}')
frame_id="$(xwininfo -id "$window" -frame -tree 2>/dev/null | awk '/Parent window id/ {print $4; exit}')"
if [ -n "$frame_id" ] && [ "$frame_id" != "0x0" ] && xwininfo -id "$frame_id" >/dev/null 2>&1 \
   && ! xwininfo -id "$frame_id" | grep -q 'Root window'; then
  read -r frame_left frame_top frame_width frame_height < <(
    xwininfo -id "$frame_id" | awk '
      /Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
      /^  Width/ {w=$NF} /^  Height/ {h=$NF} END {print x, y, w, h}')
fi
echo "frame: $frame_left,$frame_top ${frame_width}x$frame_height"

import -window root "$shots/main_window.png"

if [ -n "${SMOKE_EXTRA:-}" ]; then
  # shellcheck disable=SC1090
  source "$SMOKE_EXTRA"
fi

wmctrl -i -c "$window"
for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app_pid" 2>/dev/null && fail "program still running after close"
wait "$app_pid" && status=0 || status=$?
[ "$status" = 0 ] || { cat "$work/out.log"; fail "exit status $status"; }
[ -e "$work/Temp_Table.dat" ] && fail "Temp_Table.dat left behind"

[ -f "$work/Quorvel.ini" ] || fail "no Quorvel.ini written"
keys="$(tr -d '\r' < "$work/Quorvel.ini" | sed -n 's/=.*//p' | paste -sd' ')"
expected="Top Left Height Width PanelWidth FontName FontSize FontColor FontBold FontItalic FontUnderline FontStrikeOut DefToolBar FontToolBar"
[ "$keys" = "$expected" ] || fail "keys written: '$keys'"
value() { tr -d '\r' < "$work/Quorvel.ini" | sed -n "s/^$1=//p"; }
[ "$(value Top)" = 120 ] && [ "$(value Left)" = 150 ] && [ "$(value Height)" = 500 ] && [ "$(value Width)" = 760 ] \
  || fail "geometry not kept: $(tr -d '\r' < "$work/Quorvel.ini" | head -n 5 | tr '\n' ' ')"
[ "$frame_left" = 150 ] && [ "$frame_top" = 120 ] && [ "$frame_width" = 760 ] && [ "$frame_height" = 500 ] \
  || fail "outer frame is $frame_left,$frame_top ${frame_width}x$frame_height, expected 150,120 760x500"
echo "smoke: window shown, closed, settings kept"
