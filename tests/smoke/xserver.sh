# Sourced: what the scripts that drive the real program under X share.

# Starts Xvfb on a display number it picks itself (so parallel runs never
# share one), exports DISPLAY, and sets xvfb_pid. The caller kills it.
#   start_xvfb [WIDTHxHEIGHT]
start_xvfb() {
  local numberfile
  numberfile="$(mktemp)"
  Xvfb -displayfd 3 -screen 0 "${1:-1280x1024}x24" -nolisten tcp 3>"$numberfile" >/dev/null 2>&1 &
  xvfb_pid=$!
  # The number is written once the server takes connections; a loaded machine
  # has been seen to need more than five seconds for that.
  for _ in $(seq 600); do [ -s "$numberfile" ] && break; sleep 0.1; done
  [ -s "$numberfile" ] || { echo "Xvfb did not start" >&2; rm -f "$numberfile"; return 1; }
  export DISPLAY=":$(tr -d '\n' < "$numberfile")"
  rm -f "$numberfile"
}

# Starts openbox on DISPLAY and sets wm_pid. A window mapped while the window
# manager is still starting may stay unmapped: it returns once openbox
# answers wmctrl, that is once it manages the screen.
start_openbox() {
  openbox >/dev/null 2>&1 &
  wm_pid=$!
  for _ in $(seq 100); do wmctrl -m >/dev/null 2>&1 && break; sleep 0.1; done
}

# Waits for the program's visible window, at most the given tenths of a
# second (default 100), and sets window; fails when none came. The window is
# the one titled Quorvel unless a title pattern is given.
#   wait_for_window [TENTHS] [TITLE_PATTERN]
wait_for_window() {
  window=""
  for _ in $(seq "${1:-100}"); do
    window="$(xdotool search --onlyvisible --name "${2:-^Quorvel\$}" 2>/dev/null | head -n 1 || true)"
    [ -n "$window" ] && return 0
    sleep 0.1
  done
  return 1
}
