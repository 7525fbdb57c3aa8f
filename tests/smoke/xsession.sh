#!/usr/bin/env bash
# Runs a command in an X session of its own: Xvfb with openbox as the window
# manager, Qt on its xcb platform. Both end with the command.
set -euo pipefail
trap 'kill "${wm_pid:-}" "${xvfb_pid:-}" 2>/dev/null || true' EXIT

display=90
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
export DISPLAY=":$display"
Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
wm_pid=$!
# openbox answers wmctrl once it manages the screen.
for _ in $(seq 100); do wmctrl -m >/dev/null 2>&1 && break; sleep 0.1; done
export QT_QPA_PLATFORM=xcb
"$@"
