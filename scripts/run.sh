#!/usr/bin/env bash
# The run command: installs what is missing, builds, and runs Qoz-Var.
# On a desktop (DISPLAY or WAYLAND_DISPLAY set, not CI) it just runs the program there.
# Elsewhere it shows the program at work on a private virtual desktop with two displays: it
# prints the menu as a desktop shell reads it over D-Bus, switches a display from the menu,
# prints the modes before and after, quits the program from its menu, then runs it once more in
# an XEmbed tray, clicks its icon and saves a screenshot of the open menu.
# Usage: scripts/run.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

if [ "$(id -u)" -eq 0 ]; then
  scripts/install-deps.sh
else
  sudo scripts/install-deps.sh
fi

build_dir=${QOZVAR_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" -j"$(nproc)"
program=$root/$build_dir/bin/qoz-var
tools=$root/$build_dir/tests/support/desktop

if [ -z "${CI:-}" ] && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$program"
fi

work=$(mktemp -d /tmp/qoz-var-run-XXXXXX)
desktop=$work/desktop
program_pid=
cleanup() {
  [ -z "$program_pid" ] || kill "$program_pid" 2>/dev/null || true
  scripts/virtual-desktop.sh stop "$desktop" >/dev/null 2>&1 || true
}
trap cleanup EXIT

# wait_for SECONDS COMMAND...: bounded poll until COMMAND succeeds.
wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@" >/dev/null 2>&1; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}

launch() {
  "$program" >>"$work/qoz-var.log" 2>&1 &
  program_pid=$!
}

# Waits for the program to end and checks its exit status.
finish() {
  local status=0
  wait "$program_pid" || status=$?
  program_pid=
  [ "$status" -eq 0 ] || { echo "qoz-var ended with status $status" >&2; exit 1; }
}

dbusmenu() { "$tools/qozvar-dbusmenu" "$@"; }
xtool() { "$tools/qozvar-xtool" "$@"; }
menu_has_quit() { dbusmenu text | grep -q '^Quit'; }
watcher_gone() {
  ! dbus-send --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.kde.StatusNotifierWatcher | grep -q true
}
# The program's windows, as qozvar-xtool lists them: the icon inside the tray, the menus.
icon_at() { xtool windows | awk -v pid="$program_pid" '$2 == pid && $7 == "child" {print $3 + int($5 / 2), $4 + int($6 / 2); exit}'; }
popups() { xtool windows | awk -v pid="$program_pid" '$2 == pid && $7 == "top" && $8 == "override"'; }
icon_shown() { [ -n "$(icon_at)" ]; }
menu_open() { [ "$(popups | wc -l)" -ge 1 ]; }
submenu_open() { [ "$(popups | wc -l)" -ge 2 ]; }

eval "$(scripts/virtual-desktop.sh start "$desktop" --outputs 2 --trayer --tools "$tools")"
echo "Private desktop on $DISPLAY; the program's files go to $XDG_CONFIG_HOME"

echo "== Starting qoz-var; its tray item registers with the desktop's StatusNotifierItem host"
launch
wait_for 15 menu_has_quit || { cat "$work/qoz-var.log" >&2; exit 1; }
echo "== The menu, as a desktop shell reads it over dbusmenu:"
dbusmenu text

target=$(xrandr --current | awk '$1 == "DUMMY1" {on=1; next} /^[^ ]/ {on=0} on && !/\*/ {print $1; exit}')
title=$(dbusmenu text | sed -n "s/^ *\(\[[ x]\] \)\?\(${target} - .*\)$/\2/p" | head -n 1)
echo "== Modes before the switch (xrandr --current):"
xrandr --current | grep -E '^DUMMY[01] '
echo "== Choosing \"DUMMY1 / $title\" from the menu"
dbusmenu click "DUMMY1/$title"
switched() { xrandr --current | grep -qE "^DUMMY1 .* ${target}\+[0-9]+\+[0-9]+ "; }
wait_for 10 switched || { echo "DUMMY1 did not switch" >&2; exit 1; }
echo "== Modes after the switch (xrandr --current):"
xrandr --current | grep -E '^DUMMY[01] '
echo "== The submenu of DUMMY1 now:"
dbusmenu text | awk '/^DUMMY1 /{on=1; print; next} /^[^ ]/{on=0} on'

echo "== Choosing Quit from the menu"
dbusmenu click Quit
finish
echo "qoz-var ended with status 0 and saved $XDG_CONFIG_HOME/com.tamo.QozVar.prefs:"
sed 's/^/  /' "$XDG_CONFIG_HOME/com.tamo.QozVar.prefs"

echo "== Running qoz-var again, now in an XEmbed tray (trayer), and clicking its icon"
kill "$(cat "$desktop/watcher.pid")"
wait_for 10 watcher_gone
launch
wait_for 15 icon_shown || { echo "the icon did not appear in the tray" >&2; exit 1; }
read -r x y < <(icon_at)
xtool click "$x" "$y"
wait_for 10 menu_open || { echo "the menu did not open" >&2; exit 1; }
# Point at the first display so that its submenu is in the picture too.
read -r _ _ mx my mw _ < <(popups)
xtool move "$((mx + mw / 2))" "$((my + 12))"
wait_for 5 submenu_open || true
shot=$work/menu.png
import -window root "$shot"
echo "Screenshot of the open menu: $shot"
xtool key "$(popups | head -n 1 | cut -d' ' -f1)" Escape || true
kill -TERM "$program_pid"
finish
echo "qoz-var ended with status 0 after SIGTERM; logs and screenshot are in $work"
