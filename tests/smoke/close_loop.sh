#!/usr/bin/env bash
# Starts the built program and closes its window 50 times in a row under the
# window manager (run by xsession.sh), in the ways a user closes it: the
# title bar's close, Alt+F4, File > Exit, and a close after the About box.
# Every close must end the process, with status 0, within ten seconds.
set -euo pipefail
binary="$1"
rounds="${2:-50}"
work="$(mktemp -d)"
trap 'kill "${app_pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
cp "$binary" "$work/quorvel"
: > "$work/aliases.ini"
# shellcheck source=xserver.sh
source "$(dirname "${BASH_SOURCE[0]}")/xserver.sh"

fail() { echo "FAIL: round $round: $*" >&2; exit 1; }

# Waits until the window manager has taken the window on and given it the
# focus: a close or a key sent before that is lost.
wait_ready() {
  for _ in $(seq 200); do
    if xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '=' \
       && [ "$(xdotool getactivewindow 2>/dev/null || true)" = "$(($1))" ]; then
      return 0
    fi
    sleep 0.05
  done
  return 1
}

# The window's client area on the screen.
origin() {
  xwininfo -id "$window" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} END {print x, y}'
}

for round in $(seq "$rounds"); do
  QUORVEL_ALIASES="$work/aliases.ini" ODBCSYSINI="$work" ODBCINI="$work/odbc.ini" \
    "$work/quorvel" >"$work/out.log" 2>&1 &
  app_pid=$!
  wait_for_window 200 || { cat "$work/out.log"; fail "no window titled Quorvel"; }
  wait_ready "$window" || fail "the window manager did not take the window on"
  kind=$((round % 4))
  if [ "$kind" = 3 ]; then
    # Help > About and its OK first; the title bar's close follows.
    xdotool key alt+h
    sleep 0.3
    xdotool key a
    # The box takes the focus from the main window.
    about=""
    for _ in $(seq 200); do
      about="$(xdotool getactivewindow 2>/dev/null || true)"
      [ -n "$about" ] && [ "$about" != "$(($window))" ] && break
      sleep 0.05
    done
    [ "$about" != "$(($window))" ] || fail "no About box"
    wait_ready "$about" || fail "the About box did not take the focus"
    xdotool key Return
    wait_ready "$window" || fail "the main window did not take the focus back"
  fi
  # A request the window manager or the window did not take is asked again;
  # once the window has gone, the process must end.
  for attempt in 1 2 3; do
    case $kind in
      0 | 3) wmctrl -i -c "$window" ;;
      1) xdotool key alt+F4 ;;
      2) # File > Exit with the mouse: the menu's first title, then its only item.
         read -r x y < <(origin)
         xdotool mousemove --sync $((x + 30)) $((y + 8)) click 1
         for _ in $(seq 100); do
           [ "$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | wc -l)" -gt 1 ] && break
           sleep 0.05
         done
         xdotool mousemove --sync $((x + 50)) $((y + 29)) click 1 ;;
    esac
    for _ in $(seq 40); do
      xwininfo -id "$window" 2>/dev/null | grep -q 'IsViewable' || break 2
      sleep 0.05
    done
    [ "$attempt" = 3 ] && fail "the window stayed open after three close requests"
  done
  for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$app_pid" 2>/dev/null; then
    shown="$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | wc -l)"
    fail "still running 10 s after its window closed, $shown window(s) shown (close $kind)"
  fi
  wait "$app_pid" && status=0 || status=$?
  [ "$status" = 0 ] || { cat "$work/out.log"; fail "exit status $status"; }
  grep -q '^FontToolBar=' "$work/Quorvel.ini" || fail "the settings were not saved"
done
echo "close loop: $rounds closes, each ended the program"
