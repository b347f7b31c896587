#!/usr/bin/env bash
# A desktop whose tray is XEmbed only, as the tray host, on a private virtual desktop
# (scripts/virtual-desktop.sh: Xorg with the dummy driver, its own session bus, HOME and XDG
# folders in DIR). No StatusNotifierWatcher runs, so the program docks its icon in the tray.
#
# Usage: scripts/xembed-host-rig.sh start DIR HOST [--tools TOOLS_DIR]
#          HOST: i3 (i3 with i3bar's tray at the top of DUMMY0; i3 names no work area) or
#                budgie (budgie-panel with only its tray, at the top, on xfwm4)
#          Starts everything, waits until the tray takes icons, writes DIR/env (lines
#          NAME=VALUE, also PANEL_PID) and prints them as exports.
#        scripts/xembed-host-rig.sh stop DIR
#          Ends only what start started, by the process ids it recorded in DIR.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=rig-common.sh
. "$here/rig-common.sh"

# A window of the panel is on screen.
panel_is_up() {
  "$tools/qozvar-xtool" windows | grep -q " $1 "
}

# i3 reads one configuration file: the bar at the top of the first output, with the tray.
start_i3() {
  mkdir -p "$HOME/.config/i3"
  cat >"$HOME/.config/i3/config" <<CONF
# i3 config file (v4)
font pango:DejaVu Sans 10
bar {
  position top
  output DUMMY0
  tray_output DUMMY0
}
CONF
  spawn panel i3 -c "$HOME/.config/i3/config"
  wait_for 20 panel_is_up 'bar-0.i3bar' || die "i3bar did not come up (see $dir/panel.log)"
}

# Budgie's panel keeps its panels and applets in its settings (a keyfile here, not the user's
# dconf): one panel at the top holding only the tray, whose other applets would need the
# system bus.
configure_budgie() {
  local panel=11111111-2222-4333-8444-555555555501 tray=11111111-2222-4333-8444-555555555502
  mkdir -p "$XDG_CONFIG_HOME/glib-2.0/settings"
  cat >"$XDG_CONFIG_HOME/glib-2.0/settings/keyfile" <<KEYS
[com/solus-project/budgie-panel]
panels=['$panel']
migration-level=1

[com/solus-project/budgie-panel/panels/{$panel}]
location='top'
size=28
applets=['$tray']

[com/solus-project/budgie-panel/applets/{$tray}]
name='System Tray'
alignment='end'
position=0
KEYS
}

start_budgie() {
  configure_budgie
  spawn wm xfwm4 --compositor=off
  GSETTINGS_BACKEND=keyfile spawn panel budgie-panel --replace
  wait_for 20 panel_is_up 'budgie-panel.Budgie-panel' ||
    die "budgie-panel did not come up (see $dir/panel.log)"
}

start() {
  [ $# -ge 1 ] || die "start needs a HOST"
  local host=$1
  shift
  tools="$here/../build/tests/support/desktop"
  while [ $# -gt 0 ]; do
    case $1 in
      --tools) tools=$2; shift 2 ;;
      *) die "unknown option $1" ;;
    esac
  done
  "$here/virtual-desktop.sh" start "$dir/desktop" --no-watcher --tools "$tools" >/dev/null ||
    die "the virtual desktop did not start"
  set -a
  # shellcheck disable=SC1091
  . "$dir/desktop/env"
  set +a
  case $host in
    i3) start_i3 ;;
    budgie) start_budgie ;;
    *) die "unknown host $host (i3 or budgie)" ;;
  esac

  { cat "$dir/desktop/env"; echo "PANEL_PID=$(cat "$dir/panel.pid")"; } >"$dir/env"
  print_exports
}

stop() {
  stop_group "$dir/panel.pid"
  stop_group "$dir/wm.pid"
  [ ! -d "$dir/desktop" ] || "$here/virtual-desktop.sh" stop "$dir/desktop"
}

run_rig "xembed-host-rig.sh start DIR HOST [options] | stop DIR" "$@"
