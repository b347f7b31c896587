#!/usr/bin/env bash
# A real desktop panel as the tray host, on a private virtual desktop (scripts/virtual-desktop.sh:
# Xorg with the dummy driver, its own session bus, HOME and XDG folders in DIR), with xfwm4 as
# the window manager. The panel holds only its tray, so that screenshots show the tray item on the
# panel's own background and nothing else changes (no clock).
#
# Usage: scripts/panel-rig.sh start DIR PANEL [--look dark|light] [--tools TOOLS_DIR]
#          PANEL: xfce (xfce4-panel, its systray plugin hosts StatusNotifierItem and XEmbed;
#                 dark by default) or lxqt (lxqt-panel, its statusnotifier plugin; light theme),
#                 or a host with a file of its own in scripts/panels/ (PANEL.sh, whose
#                 start_PANEL LOOK starts the window manager and the panel)
#          Starts everything, waits until the panel owns org.kde.StatusNotifierWatcher, writes
#          DIR/env (lines NAME=VALUE, also PANEL_PID) and prints them as exports.
#        scripts/panel-rig.sh stop DIR
#          Ends only what start started, by the process ids it recorded in DIR.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=rig-common.sh
. "$here/rig-common.sh"

# A window of the panel is on screen.
panel_is_up() {
  "$tools/qozvar-xtool" windows | grep -q " $1 "
}

# The window manager has taken the panel's strut out of the work area (at whichever edge), as a
# desktop session has by the time programs start (programs place menus against it).
panel_strut_reserved() {
  local area whole
  area=$(xprop -root _NET_WORKAREA | sed -n 's/^[^=]*= \([0-9]*, [0-9]*, [0-9]*, [0-9]*\).*/\1/p')
  whole=$(xprop -root _NET_DESKTOP_GEOMETRY | sed -n 's/^[^=]*= \([0-9]*\), \([0-9]*\).*/0, 0, \1, \2/p')
  [ -n "$area" ] && [ -n "$whole" ] && [ "$area" != "$whole" ]
}

# xfce4-panel reads its layout from xfconf, whose files live in XDG_CONFIG_HOME: one panel at
# the top, a stretching separator and the tray.
configure_xfce() {
  local dark=true
  [ "$1" = light ] && dark=false
  local folder=$HOME/.config/xfce4/xfconf/xfce-perchannel-xml
  mkdir -p "$folder"
  cat >"$folder/xfce4-panel.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="dark-mode" type="bool" value="$dark"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="28"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
        <value type="int" value="2"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="separator">
      <property name="expand" type="bool" value="true"/>
      <property name="style" type="uint" value="0"/>
    </property>
    <property name="plugin-2" type="string" value="systray"/>
  </property>
</channel>
XML
}

# Without an LXQt theme the panel draws all black; "light" is one of the themes it ships.
configure_lxqt() {
  mkdir -p "$HOME/.config/lxqt"
  cat >"$HOME/.config/lxqt/lxqt.conf" <<CONF
[General]
theme=light
icon_theme=hicolor
CONF
  cat >"$HOME/.config/lxqt/panel.conf" <<CONF
[General]
__userfile__=true

[panel1]
plugins=spacer,statusnotifier
position=Top
panelSize=28
iconSize=22
desktop=0

[spacer]
type=spacer
expandable=true

[statusnotifier]
type=statusnotifier
alignment=Right
CONF
}

start() {
  [ $# -ge 1 ] || die "start needs a PANEL"
  local panel=$1 look=
  shift
  tools="$here/../build/tests/support/desktop"
  while [ $# -gt 0 ]; do
    case $1 in
      --look) look=$2; shift 2 ;;
      --tools) tools=$2; shift 2 ;;
      *) die "unknown option $1" ;;
    esac
  done
  case $panel in
    xfce) look=${look:-dark} ;;
    lxqt) [ -z "$look" ] || [ "$look" = light ] || die "lxqt-panel is set up with its light theme"
          look=light ;;
    *) [ -f "$here/panels/$panel.sh" ] || die "unknown panel $panel (xfce, lxqt or scripts/panels/*.sh)"
       # shellcheck disable=SC1090
       . "$here/panels/$panel.sh"
       look=${look:-light} ;;
  esac
  [ "$look" = dark ] || [ "$look" = light ] || die "--look takes dark or light"

  "$here/virtual-desktop.sh" start "$dir/desktop" --no-watcher --tools "$tools" >/dev/null ||
    die "the virtual desktop did not start"
  set -a
  # shellcheck disable=SC1091
  . "$dir/desktop/env"
  set +a

  # Services the bus starts on demand (xfconfd) get the desktop's HOME and XDG folders, so that
  # nothing reads or writes the user's own configuration.
  dbus-send --bus="$DBUS_SESSION_BUS_ADDRESS" --type=method_call --dest=org.freedesktop.DBus \
    /org/freedesktop/DBus org.freedesktop.DBus.UpdateActivationEnvironment \
    "dict:string:string:HOME,$HOME,XDG_CONFIG_HOME,$XDG_CONFIG_HOME,XDG_RUNTIME_DIR,$XDG_RUNTIME_DIR,DISPLAY,$DISPLAY,XDG_CACHE_HOME,$HOME/.cache,XDG_DATA_HOME,$HOME/.local/share" ||
    die "cannot set the bus's activation environment"
  case $panel in
    xfce)
      spawn wm xfwm4 --compositor=off
      configure_xfce "$look"
      spawn panel xfce4-panel --disable-wm-check
      wait_for 20 panel_is_up 'xfce4-panel.Xfce4-panel' || die "xfce4-panel did not come up"
      ;;
    lxqt)
      spawn wm xfwm4 --compositor=off
      configure_lxqt
      spawn panel lxqt-panel
      wait_for 20 panel_is_up 'lxqt-panel.lxqt-panel' || die "lxqt-panel did not come up"
      ;;
    *) "start_$panel" "$look" ;;
  esac
  wait_for 20 bus_has_name org.kde.StatusNotifierWatcher || die "$panel hosts no tray watcher"
  wait_for 10 panel_strut_reserved || die "the window manager reserves no room for $panel"

  # A host's file may name more of the session (panel_env: lines NAME=VALUE), such as the
  # desktop that programs see in XDG_CURRENT_DESKTOP.
  { cat "$dir/desktop/env"; echo "PANEL_PID=$(cat "$dir/panel.pid")"; printf '%s' "${panel_env:-}"; } >"$dir/env"
  print_exports
}

stop() {
  # The panel's plugins and xfconfd run in its process group (spawn made it a session).
  stop_group "$dir/panel.pid"
  stop_group "$dir/applet.pid"
  stop_group "$dir/wm.pid"
  [ ! -d "$dir/desktop" ] || "$here/virtual-desktop.sh" stop "$dir/desktop"
}

run_rig "panel-rig.sh start DIR PANEL [options] | stop DIR" "$@"
