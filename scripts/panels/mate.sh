# shellcheck shell=bash
# MATE's panel as the tray host, for scripts/panel-rig.sh (sourced): one panel at the top holding
# only the notification area, with xfwm4 as the window manager. Settings go to a key file in
# XDG_CONFIG_HOME instead of dconf. The notification area is an applet the bus starts in a
# process of its own, so the look (GTK_THEME) and the settings reach it only through the bus's
# activation environment; it ends with the bus.

mate_panel_has_strut() {
  local id
  id=$("$tools/qozvar-xtool" windows | awk '/ mate-panel.Mate-panel /{print $1; exit}')
  [ -n "$id" ] && xprop -id "$id" _NET_WM_STRUT | grep -qE '= 0, 0, 28, 0'
}

start_mate() {
  local look=$1 theme=Adwaita
  [ "$look" = dark ] && theme=Adwaita:dark
  mkdir -p "$XDG_CONFIG_HOME/glib-2.0/settings"
  cat >"$XDG_CONFIG_HOME/glib-2.0/settings/keyfile" <<KEYS
[org/mate/panel/general]
toplevel-id-list=['top']
object-id-list=['notification-area']

[org/mate/panel/toplevels/top]
expand=true
orientation='top'
size=28

[org/mate/panel/objects/notification-area]
object-type='applet'
applet-iid='NotificationAreaAppletFactory::NotificationArea'
toplevel-id='top'
position=0
relative-to-edge='end'
locked=true
KEYS
  export GSETTINGS_BACKEND=keyfile GTK_THEME=$theme XDG_CURRENT_DESKTOP=MATE
  dbus-send --bus="$DBUS_SESSION_BUS_ADDRESS" --type=method_call --dest=org.freedesktop.DBus \
    /org/freedesktop/DBus org.freedesktop.DBus.UpdateActivationEnvironment \
    "dict:string:string:GSETTINGS_BACKEND,keyfile,GTK_THEME,$theme,XDG_CURRENT_DESKTOP,MATE" ||
    die "cannot set the bus's activation environment"
  spawn panel mate-panel
  wait_for 20 panel_is_up 'mate-panel.Mate-panel' || die "mate-panel did not come up"
  # Started once the panel has its strut and its tray, and a while after: xfwm4 started sooner
  # leaves the panel's strut out of the work area (it does so without saying why; three
  # seconds later it never did).
  wait_for 20 mate_panel_has_strut || die "mate-panel sets no strut"
  wait_for 20 bus_has_name org.kde.StatusNotifierWatcher || die "mate-panel hosts no tray watcher"
  sleep 3
  spawn wm xfwm4 --compositor=off
  panel_env="XDG_CURRENT_DESKTOP=MATE
"
}
