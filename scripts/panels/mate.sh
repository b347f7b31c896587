# shellcheck shell=bash disable=SC2034,SC2154  # dir, tools and panel_env are panel-rig.sh's
# MATE's panel as the tray host, for scripts/panel-rig.sh (sourced): one panel at the top holding
# only the notification area, with xfwm4 as the window manager. Settings go to a key file in
# XDG_CONFIG_HOME instead of dconf; the look is GTK_THEME's.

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
enable-animations=false
toplevel-id-list=['top']
object-id-list=['notification-area']

[org/mate/panel/toplevels/top]
expand=true
orientation='top'
size=28
enable-animations=false

[org/mate/panel/objects/notification-area]
object-type='applet'
applet-iid='NotificationAreaAppletFactory::NotificationArea'
toplevel-id='top'
position=0
relative-to-edge='end'
locked=true
KEYS
  export GSETTINGS_BACKEND=keyfile GTK_THEME=$theme XDG_CURRENT_DESKTOP=MATE
  # The notification area is an applet in a process of its own, which the bus would start with
  # its output lost and with only the bus's activation environment (no GTK_THEME): started
  # here, it has ours, logs to DIR/applet.log, and the panel finds it on the bus.
  spawn applet /usr/lib/mate-panel/notification-area-applet
  wait_for 20 bus_has_name org.mate.panel.applet.NotificationAreaAppletFactory ||
    die "the notification area applet did not start"
  spawn panel mate-panel
  wait_for 20 panel_is_up 'mate-panel.Mate-panel' || die "mate-panel did not come up"
  # The window manager comes once the panel has its strut. The panel's animations are off: xfwm4
  # leaves out of the work area the strut of a panel that is still sliding in.
  wait_for 20 mate_panel_has_strut || die "mate-panel sets no strut"
  spawn wm xfwm4 --compositor=off
  panel_env="XDG_CURRENT_DESKTOP=MATE
"
}
