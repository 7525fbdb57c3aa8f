# Sourced: starts Xvfb on a display number it picks itself (so parallel runs
# never share one), exports DISPLAY, and sets xvfb_pid. The caller kills it.
start_xvfb() {
  local numberfile
  numberfile="$(mktemp)"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$numberfile" >/dev/null 2>&1 &
  xvfb_pid=$!
  # The number is written once the server takes connections; a loaded machine
  # has been seen to need more than five seconds for that.
  for _ in $(seq 600); do [ -s "$numberfile" ] && break; sleep 0.1; done
  [ -s "$numberfile" ] || { echo "Xvfb did not start" >&2; rm -f "$numberfile"; return 1; }
  export DISPLAY=":$(tr -d '\n' < "$numberfile")"
  rm -f "$numberfile"
}
