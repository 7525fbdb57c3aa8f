#!/usr/bin/env bash
# Installs the built program into a temporary prefix and checks what a user
# gets: the files in their standard places, a launcher entry and AppStream data
# that validate, settings kept in $XDG_CONFIG_HOME/quorvel/ and none in the
# prefix, a first start that leaves the grid room beside the tree, and a Debian
# package that names its run-time dependencies.
set -euo pipefail
build="$1"
source_dir="$2"
work="$(mktemp -d)"
trap 'kill "${app_pid:-}" "${wm_pid:-}" "${xvfb_pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

id=org.quorvel.Quorvel
for f in bin/quorvel share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
         share/icons/hicolor/scalable/apps/$id.svg share/quorvel/installed share/quorvel/Quorvel.ini; do
  [ -f "$prefix/$f" ] || fail "not installed: $f"
done
[ -x "$prefix/bin/quorvel" ] || fail "bin/quorvel is not executable"

desktop-file-validate "$prefix/share/applications/$id.desktop" || fail "desktop entry does not validate"
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" || fail "metainfo does not validate"
grep -qx "Categories=Development;Database;" "$prefix/share/applications/$id.desktop" || fail "categories"
grep -q "^Name\[ja\]=" "$prefix/share/applications/$id.desktop" || fail "no Japanese name"
grep -q "^Comment\[ja\]=" "$prefix/share/applications/$id.desktop" || fail "no Japanese comment"
# File managers hand SQLite files to the program.
grep -qx "Exec=quorvel %F" "$prefix/share/applications/$id.desktop" || fail "Exec takes no files"
grep -qx "MimeType=application/vnd.sqlite3;application/x-sqlite3;" "$prefix/share/applications/$id.desktop" \
  || fail "no SQLite MIME types"
grep -q "<svg" "$prefix/share/icons/hicolor/scalable/apps/$id.svg" || fail "icon is no SVG"
# The first start's settings: CP932 (ASCII here) with CR LF, the panel's design width.
cmp <(printf '[MainForm]\r\nPanelWidth=233\r\n') "$prefix/share/quorvel/Quorvel.ini" \
  || fail "share/quorvel/Quorvel.ini: $(od -c "$prefix/share/quorvel/Quorvel.ini")"

# The alias manager beside it, with its own launcher entry.
aliases_entry="$prefix/share/applications/${id}Aliases.desktop"
[ -x "$prefix/bin/quorvel-aliases" ] || fail "bin/quorvel-aliases is not installed"
[ -f "$aliases_entry" ] || fail "not installed: share/applications/${id}Aliases.desktop"
desktop-file-validate "$aliases_entry" || fail "the alias manager's entry does not validate"
grep -qx "Name=Quorvel エリアス設定" "$aliases_entry" || fail "the alias manager's entry name"
grep -qx "Categories=Development;Database;" "$aliases_entry" || fail "the alias manager's categories"
grep -qx "Exec=quorvel-aliases" "$aliases_entry" || fail "the alias manager's command"

# Closes $window as a window manager would and checks that $app_pid then ends
# with status 0. A close request sent before the window manager has taken the
# window on is lost: ask again every two seconds.
#   close_and_check LOG WHAT
close_and_check() {
  local tick status
  for tick in $(seq 0 299); do
    kill -0 "$app_pid" 2>/dev/null || break
    if [ $((tick % 20)) = 0 ]; then wmctrl -i -c "$window" 2>/dev/null || true; fi
    sleep 0.1
  done
  if kill -0 "$app_pid" 2>/dev/null; then
    xdotool search --onlyvisible --name '.' getwindowname %@ 2>/dev/null || true
    fail "$2 still running after close"
  fi
  wait "$app_pid" && status=0 || status=$?
  [ "$status" = 0 ] || { cat "$1"; fail "$2 exit status $status"; }
}

# The installed program under a real X server, in a home of its own.
home="$work/home"
mkdir -p "$home"
export HOME="$home" XDG_CONFIG_HOME="$home/.config"
unset QT_QPA_PLATFORM
# shellcheck source=../smoke/xserver.sh
source "$source_dir/tests/smoke/xserver.sh"
start_xvfb
start_openbox

# An alias "Sample" with the tables 商品 and 顧客 (make_sample of the smoke tests).
"$build/tests/smoke/make_sample" "$work"
QUORVEL_ALIASES="$work/aliases.ini" ODBCSYSINI="$work" ODBCINI="$work/odbc.ini" \
  "$prefix/bin/quorvel" >"$work/out.log" 2>&1 &
app_pid=$!
# A loaded machine may take long: a fresh HOME has no font cache.
if ! wait_for_window 1800; then
  cat "$work/out.log"
  xdotool search --name '.' getwindowname %@ 2>/dev/null || true
  fail "no window titled Quorvel"
fi
# On X11 a launcher matches the window to its entry by the entry's StartupWMClass.
wm_class="$(sed -n 's/^StartupWMClass=//p' "$prefix/share/applications/$id.desktop")"
xprop -id "$window" WM_CLASS | grep -q "\"$wm_class\"" || fail "window class is not $wm_class"

# The first start took the installation's settings into the user's folder.
tr -d '\r' < "$XDG_CONFIG_HOME/quorvel/Quorvel.ini" 2>/dev/null | grep -qx 'PanelWidth=233' \
  || { ls -la "$XDG_CONFIG_HOME/quorvel" || true; fail "first start wrote no PanelWidth=233"; }

# A table opened from the tree shows in the grid: the window's lower right
# part, below the tree's few rows and right of the tree panel, changes.
read -r win_x win_y win_w win_h < <(xwininfo -id "$window" | awk '/Absolute upper-left X/ {x=$NF}
  /Absolute upper-left Y/ {y=$NF} /^  Width/ {w=$NF} /^  Height/ {h=$NF} END {print x, y, w, h}')
area="$((win_w - 270))x$((win_h / 2 - 40))+$((win_x + 260))+$((win_y + win_h / 2))"
shot() { import -window root -crop "$area" +repage "$work/$1.png"; }
xdotool mousemove --sync "$((win_x + 60))" "$((win_y + win_h - 60))" click 1; sleep 0.5
xdotool key Home; sleep 0.3            # the root
xdotool key Down; sleep 1              # Sample: lists its tables
xdotool key Right; sleep 0.5           # expanded
shot before
xdotool key Down; sleep 1              # 商品: opens in the grid
shot after
[ "$(compare -metric AE "$work/before.png" "$work/after.png" null: 2>&1 || true)" != 0 ] \
  || fail "the grid did not show beside the tree (window ${win_w}x${win_h})"

close_and_check "$work/out.log" program

# The installed alias manager shows its window, matched to its entry, and ends
# when it is closed.
QUORVEL_ALIASES="$work/aliases.ini" ODBCSYSINI="$work" ODBCINI="$work/odbc.ini" \
  "$prefix/bin/quorvel-aliases" >"$work/aliases.log" 2>&1 &
app_pid=$!
wait_for_window 1800 '^Quorvel エリアス設定$' || { cat "$work/aliases.log"; fail "no alias manager window"; }
wm_class="$(sed -n 's/^StartupWMClass=//p' "$aliases_entry")"
xprop -id "$window" WM_CLASS | grep -q "\"$wm_class\"" || fail "alias manager window class is not $wm_class"
close_and_check "$work/aliases.log" "alias manager"

[ -f "$XDG_CONFIG_HOME/quorvel/Quorvel.ini" ] || { ls -laR "$home"; fail "no Quorvel.ini in \$XDG_CONFIG_HOME/quorvel/"; }
grep -q '^\[MainForm\]' "$XDG_CONFIG_HOME/quorvel/Quorvel.ini" || fail "Quorvel.ini holds no settings"
[ -e "$XDG_CONFIG_HOME/quorvel/Temp_Table.dat" ] && fail "Temp_Table.dat left behind"
stray="$(find "$prefix" \( -name 'Quorvel.ini' -o -name 'Temp_Table.dat' -o -name 'Name.txt' \) \
         ! -path "$prefix/share/quorvel/Quorvel.ini")"
cmp -s <(printf '[MainForm]\r\nPanelWidth=233\r\n') "$prefix/share/quorvel/Quorvel.ini" \
  || fail "the installed Quorvel.ini was written to"
[ -z "$stray" ] || fail "files written into the prefix: $stray"

# The Debian package, with the dependencies no linker sees and those dpkg-shlibdeps computed.
bash "$source_dir/scripts/package" "$build" "$work/deb" >/dev/null
deb="$(ls "$work"/deb/quorvel_*.deb)"
dpkg-deb --info "$deb"
depends="$(dpkg-deb --field "$deb" Depends)"
for p in libqt6sql6-sqlite libqt6sql6-psql libqt6sql6-odbc libqt6sql6-mysql qt6-translations-l10n \
         fonts-ipafont-gothic fonts-ipafont-mincho libqt6widgets6 libqt6sql6 libqt6svg6 libodbc2; do
  grep -Eq "(^|, )$p( |,|\$)" <<<"$depends" || fail "package does not depend on $p"
done
[ "$(dpkg-deb --field "$deb" Section)" = database ] || fail "section"
[ -n "$(dpkg-deb --field "$deb" Maintainer)" ] || fail "no maintainer"
contents="$(dpkg-deb --contents "$deb")"
for f in ./usr/bin/quorvel ./usr/bin/quorvel-aliases ./usr/share/applications/${id}Aliases.desktop \
         ./usr/share/quorvel/installed ./usr/share/quorvel/Quorvel.ini ./usr/share/applications/$id.desktop \
         ./usr/share/metainfo/$id.metainfo.xml ./usr/share/icons/hicolor/scalable/apps/$id.svg; do
  grep -q " $f\$" <<<"$contents" || fail "package lacks $f"
done
echo "installed, validated, started and packaged"
