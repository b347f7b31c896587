#!/usr/bin/env bash
# The run command: installs what is missing, builds, and runs Qoz-Var.
# On a desktop (DISPLAY or WAYLAND_DISPLAY set, not CI) it just runs the program there.
# Elsewhere it shows the program at work on a private virtual desktop with two displays: it
# prints the menu as a desktop shell reads it over D-Bus, switches a display from the menu,
# saves a screenshot of the dialog that asks whether to keep the new mode and keeps it (Alt+K),
# prints the modes before and after, quits the program from its menu, then runs it once more in
# an XEmbed tray, clicks its icon and saves a screenshot of the open menu.
# With --gnome it does the same on a private GNOME display server instead (Mutter nested on
# Xvfb with two monitors, scripts/gnome-rig.sh): the menu, a HiDPI switch, the modes before and
# after as Mutter reports them.
# Usage: scripts/run.sh [--gnome]
set -euo pipefail
gnome=0
case ${1:-} in
  --gnome) gnome=1 ;;
  "") ;;
  *) echo "usage: scripts/run.sh [--gnome]" >&2; exit 2 ;;
esac
cd "$(dirname "$0")/.."
root=$(pwd)
# shellcheck source=rig-common.sh
. scripts/rig-common.sh

if [ "$gnome" -eq 1 ]; then scripts/install-deps.sh run-gnome; else scripts/install-deps.sh run; fi

build_dir=${QOZVAR_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" -j"$(nproc)"
program=$root/$build_dir/bin/qoz-var
tools=$root/$build_dir/tests/support/desktop

if [ "$gnome" -eq 0 ] && [ -z "${CI:-}" ] && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$program"
fi

work=$(mktemp -d /tmp/qoz-var-run-XXXXXX)
desktop=$work/desktop
program_pid=
rig=scripts/virtual-desktop.sh
[ "$gnome" -eq 0 ] || rig=scripts/gnome-rig.sh
cleanup() {
  [ -z "$program_pid" ] || kill "$program_pid" 2>/dev/null || true
  "$rig" stop "$desktop" >/dev/null 2>&1 || true
}
trap cleanup EXIT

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
watcher_gone() { ! bus_has_name org.kde.StatusNotifierWatcher; }
# The program's windows, as qozvar-xtool lists them: the icon inside the tray, the menus.
icon_at() { xtool windows | awk -v pid="$program_pid" '$2 == pid && $7 == "child" {print $3 + int($5 / 2), $4 + int($6 / 2); exit}'; }
popups() { xtool windows | awk -v pid="$program_pid" '$2 == pid && $7 == "top" && $8 == "override"'; }
# The program's managed top-level windows: the dialog that asks whether to keep a new mode.
dialogs() { xtool windows | awk -v pid="$program_pid" '$2 == pid && $7 == "top" && $8 != "override"'; }
dialog_open() { [ "$(dialogs | wc -l)" -ge 1 ]; }
dialog_closed() { ! dialog_open; }
icon_shown() { [ -n "$(icon_at)" ]; }
menu_open() { [ "$(popups | wc -l)" -ge 1 ]; }
submenu_open() { [ "$(popups | wc -l)" -ge 2 ]; }

# The monitors as Mutter reports them: connector, current mode, and the logical monitors' place
# and scale.
mutter_state() {
  gdbus call --session -d org.gnome.Mutter.DisplayConfig -o /org/gnome/Mutter/DisplayConfig \
    -m org.gnome.Mutter.DisplayConfig.GetCurrentState |
    grep -oE "\(\('LVDS[0-9]'|'[0-9x@.]+', [0-9]+, [0-9]+, [0-9.]+, [0-9.]+, \[[0-9., ]*\], \{'is-current': <true>|\([0-9]+, [0-9]+, [0-9.]+, (uint32 )?[0-9], (true|false), \[\('LVDS[0-9]'" |
    sed -e "s/^(('\(LVDS[0-9]\)'/monitor \1:/" -e "s/^'\([^']*\)'.*/  current mode \1/" \
      -e "s/^(\([0-9]*\), \([0-9]*\), \([0-9.]*\), [^[]*\[('\(LVDS[0-9]\)'/logical monitor of \4 at \1,\2, scale \3/"
}

if [ "$gnome" -eq 1 ]; then
  eval "$(scripts/gnome-rig.sh start "$desktop" --monitors 2 \
    --modes '1920x1080@60:1280x720@60:1024x768' --watcher --tools "$tools")"
  unset QT_QPA_PLATFORM  # the program chooses Qt's Wayland platform itself
  echo "Private GNOME display server (Mutter) on Wayland display $WAYLAND_DISPLAY; the program's files go to $XDG_CONFIG_HOME"
  echo "== Starting qoz-var; it finds Mutter's DisplayConfig on the session bus"
  launch
  wait_for 15 menu_has_quit || { cat "$work/qoz-var.log" >&2; exit 1; }
  echo "== The menu, as a desktop shell reads it over dbusmenu:"
  dbusmenu text
  echo "== Modes before the switch (Mutter's GetCurrentState, read with gdbus):"
  mutter_state
  title="960x540 - HiDPI @ 60 Hz"
  echo "== Choosing \"Built-in display / $title\" (the first display, LVDS1, at scale 2)"
  dbusmenu click "Built-in display/$title"
  hidpi() { mutter_state | grep -q "of LVDS1 at 0,0, scale 2.0"; }
  wait_for 10 hidpi || { echo "LVDS1 did not switch" >&2; exit 1; }
  echo "== Modes after the switch:"
  mutter_state
  echo "== Choosing Quit from the menu"
  dbusmenu click Quit
  finish
  echo "qoz-var ended with status 0 and saved $XDG_CONFIG_HOME/com.tamo.QozVar.prefs:"
  sed 's/^/  /' "$XDG_CONFIG_HOME/com.tamo.QozVar.prefs"
  exit 0
fi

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
wait_for 10 dialog_open || { echo "no dialog asks whether to keep the mode" >&2; exit 1; }
read -r dx dy dw dh < <(dialogs | head -n 1 | awk '{print $3, $4, $5, $6}')
keep_shot=$work/keep-dialog.png
import -window root -crop "$((dw + 80))x$((dh + 80))+$((dx - 40))+$((dy - 40))" +repage "$keep_shot"
echo "== A new mode is asked about; screenshot of the dialog: $keep_shot. Keeping it with Alt+K"
xtool key "$(dialogs | head -n 1 | cut -d' ' -f1)" Alt+k
wait_for 5 dialog_closed || { echo "the dialog did not close" >&2; exit 1; }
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
