# shellcheck shell=bash disable=SC2034,SC2154  # dir, tools and panel_env are panel-rig.sh's
# Cinnamon as the tray host, for scripts/panel-rig.sh (sourced): `cinnamon --replace` is the
# window manager and the panel (at the bottom, in its own look), and its tray takes
# StatusNotifierItems only through the separate xapp-sn-watcher, which it starts itself (in its
# process group, with its log): that serves the watcher and hands each item to the panel's status
# applet. Both read XDG_CURRENT_DESKTOP=X-Cinnamon. Settings go to a key file in
# XDG_CONFIG_HOME instead of dconf: the panel holds only that applet (no clock, so that nothing
# else changes in a screenshot).

# The panel has faded in: the colour in its middle on the first output is no longer black and
# stays the same for half a second.
cinnamon_panel_drawn() {
  local height first second
  height=$(xrandr --current | sed -n 's/^DUMMY0 connected [a-z ]*[0-9]*x\([0-9]*\)+0+0.*/\1/p')
  [ -n "$height" ] || return 1
  first=$(import -window root -crop "1x1+4+$((height - 20))" txt:- | grep -o '#[0-9A-F]*')
  sleep 0.5
  second=$(import -window root -crop "1x1+4+$((height - 20))" txt:- | grep -o '#[0-9A-F]*')
  [ "$first" = "$second" ] && [ "$first" != '#000000' ]
}

start_cinnamon() {
  [ "$1" = light ] || die "cinnamon is set up with its own (dark) look"
  mkdir -p "$XDG_CONFIG_HOME/glib-2.0/settings"
  cat >"$XDG_CONFIG_HOME/glib-2.0/settings/keyfile" <<KEYS
[org/cinnamon]
enabled-applets=['panel1:right:0:xapp-status@cinnamon.org']
panels-enabled=['1:0:bottom']
KEYS
  export GSETTINGS_BACKEND=keyfile XDG_CURRENT_DESKTOP=X-Cinnamon
  dbus-send --bus="$DBUS_SESSION_BUS_ADDRESS" --type=method_call --dest=org.freedesktop.DBus \
    /org/freedesktop/DBus org.freedesktop.DBus.UpdateActivationEnvironment \
    "dict:string:string:GSETTINGS_BACKEND,keyfile,XDG_CURRENT_DESKTOP,X-Cinnamon" ||
    die "cannot set the bus's activation environment"
  spawn panel cinnamon --replace
  wait_for 30 panel_is_up 'cinnamon.Cinnamon' || die "cinnamon did not come up"
  # It says so once its panel and applets are loaded, and fades the panel in after that.
  wait_for 30 grep -q 'Cinnamon took .* to start' "$dir/panel.log" || die "cinnamon did not start"
  wait_for 10 cinnamon_panel_drawn || die "cinnamon draws no panel"
  panel_env="XDG_CURRENT_DESKTOP=X-Cinnamon
"
}
