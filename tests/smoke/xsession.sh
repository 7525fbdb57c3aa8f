#!/usr/bin/env bash
# Runs a command in an X session of its own: Xvfb with openbox as the window
# manager, Qt on its xcb platform. Both end with the command.
set -euo pipefail
trap 'kill "${wm_pid:-}" "${xvfb_pid:-}" 2>/dev/null || true' EXIT

# shellcheck source=xserver.sh
source "$(dirname "${BASH_SOURCE[0]}")/xserver.sh"
start_xvfb
openbox >/dev/null 2>&1 &
wm_pid=$!
# openbox answers wmctrl once it manages the screen.
for _ in $(seq 100); do wmctrl -m >/dev/null 2>&1 && break; sleep 0.1; done
export QT_QPA_PLATFORM=xcb
"$@"
