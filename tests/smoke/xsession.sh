#!/usr/bin/env bash
# Runs a command in an X session of its own: Xvfb with openbox as the window
# manager, Qt on its xcb platform. Both end with the command.
set -euo pipefail
trap 'kill "${wm_pid:-}" "${xvfb_pid:-}" 2>/dev/null || true' EXIT

# shellcheck source=xserver.sh
source "$(dirname "${BASH_SOURCE[0]}")/xserver.sh"
start_xvfb
start_openbox
export QT_QPA_PLATFORM=xcb
"$@"
