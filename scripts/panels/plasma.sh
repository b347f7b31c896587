# shellcheck shell=bash disable=SC2034,SC2154  # dir, tools and panel_env are panel-rig.sh's
# KDE Plasma as the tray host, for scripts/panel-rig.sh (sourced): kwin_x11 and plasmashell, one
# panel at the top, 28 pixels high, holding only the system tray with none of its own widgets
# (so that nothing else changes in a screenshot), in Breeze (light) or Breeze Dark. The layout
# and the look are written to XDG_CONFIG_HOME before Plasma first reads it.

plasma_tray_widgets=org.kde.plasma.battery,org.kde.plasma.clipboard,org.kde.plasma.devicenotifier,org.kde.plasma.keyboardlayout,org.kde.plasma.manage-inputmethod,org.kde.plasma.mediacontroller,org.kde.plasma.notifications,touchpad

configure_plasma() {
  local scheme=BreezeLight theme=breeze-light
  [ "$1" = dark ] && scheme=BreezeDark theme=breeze-dark
  cat >"$XDG_CONFIG_HOME/kdeglobals" <<CONF
[General]
ColorScheme=$scheme

[KDE]
LookAndFeelPackage=org.kde.breeze.desktop
CONF
  cat >"$XDG_CONFIG_HOME/plasmarc" <<CONF
[Theme]
name=$theme
CONF
  cat >"$XDG_CONFIG_HOME/plasma-org.kde.plasma.desktop-appletsrc" <<CONF
[Containments][1]
formfactor=2
immutability=1
lastScreen=0
location=3
plugin=org.kde.panel

[Containments][1][Applets][2]
immutability=1
plugin=org.kde.plasma.systemtray

[Containments][1][Applets][2][Configuration]
SystrayContainmentId=3

[Containments][1][General]
AppletOrder=2

[Containments][3]
formfactor=2
immutability=1
lastScreen=0
location=3
plugin=org.kde.plasma.private.systemtray

[Containments][3][General]
extraItems=
knownItems=$plasma_tray_widgets
CONF
  cat >"$XDG_CONFIG_HOME/plasmashellrc" <<CONF
[PlasmaViews][Panel 1][Defaults]
thickness=28
CONF
}

# The panel's window (the desktops' windows are titled "Desktop @ ...").
plasma_panel_is_up() {
  "$tools/qozvar-xtool" windows | grep -q ' plasmashell.plasmashell "Plasma"$'
}

start_plasma() {
  export XDG_CURRENT_DESKTOP=KDE KDE_FULL_SESSION=true KDE_SESSION_VERSION=5
  dbus-send --bus="$DBUS_SESSION_BUS_ADDRESS" --type=method_call --dest=org.freedesktop.DBus \
    /org/freedesktop/DBus org.freedesktop.DBus.UpdateActivationEnvironment \
    "dict:string:string:XDG_CURRENT_DESKTOP,KDE,KDE_FULL_SESSION,true,KDE_SESSION_VERSION,5" ||
    die "cannot set the bus's activation environment"
  configure_plasma "$1"
  spawn wm kwin_x11
  wait_for 20 bus_has_name org.kde.KWin || die "kwin_x11 did not come up"
  spawn panel plasmashell --no-respawn
  wait_for 30 plasma_panel_is_up || die "plasmashell did not come up"
  panel_env="XDG_CURRENT_DESKTOP=KDE
"
}
