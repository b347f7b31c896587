# shellcheck shell=bash
# Cinnamon as the tray host, for scripts/panel-rig.sh (sourced): `cinnamon --replace` is the
# window manager and the panel (at the bottom, in its own look), and its tray takes
# StatusNotifierItems only through the separate xapp-sn-watcher, which serves the watcher and
# hands each item to the panel's status applet. Both read XDG_CURRENT_DESKTOP=X-Cinnamon;
# settings go to a key file in XDG_CONFIG_HOME instead of dconf.

start_cinnamon() {
  [ "$1" = light ] || die "cinnamon is set up with its own (dark) look"
  export GSETTINGS_BACKEND=keyfile XDG_CURRENT_DESKTOP=X-Cinnamon
  dbus-send --bus="$DBUS_SESSION_BUS_ADDRESS" --type=method_call --dest=org.freedesktop.DBus \
    /org/freedesktop/DBus org.freedesktop.DBus.UpdateActivationEnvironment \
    "dict:string:string:GSETTINGS_BACKEND,keyfile,XDG_CURRENT_DESKTOP,X-Cinnamon" ||
    die "cannot set the bus's activation environment"
  spawn panel cinnamon --replace
  wait_for 30 panel_is_up 'cinnamon.Cinnamon' || die "cinnamon did not come up"
  spawn watcher /usr/libexec/xapps/sn-watcher/xapp-sn-watcher
  panel_env="XDG_CURRENT_DESKTOP=X-Cinnamon
"
}
