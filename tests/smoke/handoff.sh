#!/usr/bin/env bash
# Database files on the real program's command line, and a second start that
# hands its file to the window already running on the same files folder:
#   handoff.sh <quorvel> <make_sample> <quorvel_sample>
# The window's activity is read from the name map (Temp_Table.dat), which
# records every alias and table node the tree shows. Run in an X session
# (xsession.sh), the first window is minimized before the hand-off and must
# come back to the front.
set -euo pipefail
binary="$1"
make_sample="$2"
quorvel_sample="$3"
work="$(mktemp -d)"
trap 'kill "${first:-}" "${third:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; [ -f "$work/first.log" ] && cat "$work/first.log" >&2; exit 1; }

mkdir -p "$work/app" "$work/one" "$work/two" "$work/junk" "$work/home"
mkdir -m 700 "$work/run"
[ -n "${DISPLAY:-}" ] || export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="$work/run" HOME="$work/home" \
  XDG_CONFIG_HOME="$work/home/.config" ODBCSYSINI="$work" ODBCINI="$work/odbc.ini" \
  QUORVEL_ALIASES="$work/aliases.ini"
: > "$QUORVEL_ALIASES"
cp "$binary" "$work/app/quorvel"             # files folder: $work/app
map="$work/app/Temp_Table.dat"
"$make_sample" "$work/one"                   # one/sample.db: 商品, 顧客
"$quorvel_sample" "$work/two" "$work/junk" 10 2>/dev/null  # two/sample.db: 社員 ...
mv "$work/two/sample.db" "$work/two/staff.db"

# Waits up to $2 tenths of a second for the name map to hold the bytes $1.
map_holds() {
  for _ in $(seq "$2"); do
    grep -q "$1" "$map" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# A first start with a relative path: the file's alias is listed and selected.
(cd "$work/one" && exec "$work/app/quorvel" -- sample.db) >"$work/first.log" 2>&1 &
first=$!
map_holds "$(printf '\x8c\xda\x8b\x71')" 600 || fail "the first start did not list sample.db's tables"
grep -q '^sample.db=sample.db' "$map" || fail "no alias node sample.db: $(tr '\r\n' '  ' < "$map")"
for _ in $(seq 100); do
  compgen -G "$work/run/quorvel-*" >/dev/null && break
  sleep 0.1
done
compgen -G "$work/run/quorvel-*" >/dev/null || fail "the first window listens on no socket"

# The window manager's frame holds the client window titled "Quorvel"
# (the group leader is named "quorvel").
main_window() {
  for w in $(xdotool search --pid "$first" --name '^Quorvel$' 2>/dev/null); do
    [ "$(xdotool getwindowname "$w")" = Quorvel ] && { echo "$w"; return 0; }
  done
  return 1
}
viewable() { xwininfo -id "$1" | grep -q 'Map State: IsViewable'; }
if [ -n "${DISPLAY:-}" ]; then
  for _ in $(seq 100); do window="$(main_window)" && viewable "$window" && break; sleep 0.1; done
  viewable "$window" || fail "the first window is not shown"
  xdotool windowminimize "$window"
  for _ in $(seq 50); do viewable "$window" || break; sleep 0.1; done
  ! viewable "$window" || fail "the first window did not minimize"
fi

# A second start with a file hands it over and ends.
status=0
(cd "$work/two" && exec timeout 30 "$work/app/quorvel" staff.db) >"$work/second.log" 2>&1 || status=$?
[ "$status" = 0 ] || { cat "$work/second.log"; fail "the second start ended with $status"; }
map_holds '^staff.db=staff.db' 100 || fail "the running window did not add staff.db"
map_holds "$(printf '\x8e\xd0\x88\xf5')" 300 || fail "the running window did not list staff.db's tables"
kill -0 "$first" 2>/dev/null || fail "the first window ended"
if [ -n "${DISPLAY:-}" ]; then
  # Back from the task bar, in front and active.
  for _ in $(seq 50); do viewable "$window" && [ "$(xdotool getactivewindow 2>/dev/null)" = "$window" ] && break; sleep 0.1; done
  viewable "$window" || fail "the running window stayed minimized"
  [ "$(xdotool getactivewindow 2>/dev/null)" = "$window" ] || fail "the running window did not come to the front"
fi

# A second start without files starts a window as before.
"$work/app/quorvel" >"$work/third.log" 2>&1 &
third=$!
sleep 3
kill -0 "$third" 2>/dev/null || { cat "$work/third.log"; fail "a second start without files did not stay"; }
echo "handoff: files opened from the command line and handed to the running window"
