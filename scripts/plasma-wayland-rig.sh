#!/usr/bin/env bash
# Plasma's Wayland session as the tray host: plasmashell on a private KWin (virtual back end,
# OpenGL through llvmpipe) with its own runtime folder, session bus and HOME, the watcher in
# kded5 and the activity manager plasmashell needs to load its shell.
#
# Usage: scripts/plasma-wayland-rig.sh start DIR [--tools TOOLS_DIR]
#          Starts everything, waits until plasmashell hosts tray items, writes DIR/env (lines
#          NAME=VALUE, also PANEL_PID) and prints them as exports. TOOLS_DIR holds
#          qozvar-plasma-input, which KWin lets take screenshots and send pointer input.
#        scripts/plasma-wayland-rig.sh stop DIR
#          Ends only what start started, by the process ids it recorded in DIR.
# KWin offers its screenshot interface only when it composites with OpenGL, and only to a
# program named by a desktop file that asks for it; its fake input only without permission
# checks. /usr/bin/kwin_wayland carries a file capability that a container may not grant; a
# plain copy, still named kwin_wayland, runs without it.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=rig-common.sh
. "$here/rig-common.sh"

kwin_ready() {
  [ -S "$XDG_RUNTIME_DIR/wayland-kwin" ] && bus_has_name org.kde.KWin
}

host_registered() {
  dbus-send --bus="$DBUS_SESSION_BUS_ADDRESS" --print-reply --dest=org.kde.StatusNotifierWatcher \
    /StatusNotifierWatcher org.freedesktop.DBus.Properties.Get \
    string:org.kde.StatusNotifierWatcher string:IsStatusNotifierHostRegistered |
    grep -q 'boolean true'
}

# The desktop file through which KWin grants the tool its screenshots, in the service cache
# that KWin reads at start.
grant_screenshots() {
  local tool=$1
  mkdir -p "$HOME/.local/share/applications"
  cat >"$HOME/.local/share/applications/qozvar-plasma-input.desktop" <<DESKTOP
[Desktop Entry]
Type=Application
Name=Qoz-Var test input
Exec=$tool
NoDisplay=true
X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2
DESKTOP
  kbuildsycoca5 --noincremental >"$dir/kbuildsycoca5.log" 2>&1
}

# kded5 loads modules nobody here uses, some waiting for services a private session lacks: only
# the watcher is wanted. The service cache is already built and kept.
only_the_watcher_in_kded() {
  local module
  mkdir -p "$HOME/.config"
  {
    printf '[General]\nCheckUpdates=false\nCheckSycoca=false\n\n'
    for module in /usr/lib/x86_64-linux-gnu/qt5/plugins/kf5/kded/*.so; do
      module=${module##*/}
      module=${module%.so}
      [ "$module" = statusnotifierwatcher ] || printf '[Module-%s]\nautoload=false\n\n' "$module"
    done
  } >"$HOME/.config/kded5rc"
}

start() {
  local tools="$here/../build/tests/support/plasma"
  while [ $# -gt 0 ]; do
    case $1 in
      --tools) tools=$2; shift 2 ;;
      *) die "unknown option $1" ;;
    esac
  done
  tools=$(cd "$tools" && pwd)
  [ -x "$tools/qozvar-plasma-input" ] || die "no qozvar-plasma-input in $tools"

  mkdir -p "$dir/home" "$dir/bin"
  make_runtime_dir "$dir/runtime"
  cp /usr/bin/kwin_wayland "$dir/bin/kwin_wayland"
  unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM KSCREEN_BACKEND XDG_CONFIG_HOME XDG_DATA_HOME \
    XDG_CACHE_HOME XDG_STATE_HOME
  export XDG_RUNTIME_DIR="$dir/runtime" HOME="$dir/home"
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/bus"
  export XDG_CURRENT_DESKTOP=KDE KDE_SESSION_VERSION=5 KDE_FULL_SESSION=true

  spawn dbus dbus-daemon --session --address="$DBUS_SESSION_BUS_ADDRESS" --nofork --nopidfile
  wait_for 10 bus_has_name org.freedesktop.DBus || die "the session bus did not start"
  grant_screenshots "$tools/qozvar-plasma-input"

  QT_QPA_PLATFORM=wayland-org.kde.kwin.qpa KWIN_COMPOSE=O2 KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 \
    spawn kwin "$dir/bin/kwin_wayland" --virtual --socket wayland-kwin --width 1920 \
    --height 1080 --output-count 1 --scale 1 --no-lockscreen --no-global-shortcuts
  wait_for 20 kwin_ready || die "KWin did not come up (see $dir/kwin.log)"

  export WAYLAND_DISPLAY=wayland-kwin QT_QPA_PLATFORM=wayland
  # First, since kded5's configuration updates at start wait for it.
  spawn activities /usr/lib/x86_64-linux-gnu/libexec/kactivitymanagerd
  wait_for 20 bus_has_name org.kde.ActivityManager ||
    die "kactivitymanagerd did not come up (see $dir/activities.log)"
  only_the_watcher_in_kded
  spawn kded kded5
  wait_for 20 bus_has_name org.kde.kded5 || die "kded5 did not come up (see $dir/kded.log)"
  dbus-send --bus="$DBUS_SESSION_BUS_ADDRESS" --print-reply --dest=org.kde.kded5 /kded \
    org.kde.kded5.loadModule string:statusnotifierwatcher >/dev/null
  wait_for 10 bus_has_name org.kde.StatusNotifierWatcher || die "no StatusNotifierWatcher"
  spawn panel plasmashell --no-respawn
  wait_for 40 host_registered || die "plasmashell hosts no tray (see $dir/panel.log)"

  cat >"$dir/env" <<ENV
XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR
WAYLAND_DISPLAY=$WAYLAND_DISPLAY
DBUS_SESSION_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS
HOME=$HOME
XDG_CURRENT_DESKTOP=KDE
KDE_SESSION_VERSION=5
QT_QPA_PLATFORM=wayland
PANEL_PID=$(cat "$dir/panel.pid")
ENV
  print_exports
}

stop() {
  local name
  for name in panel activities kded kwin dbus; do stop_group "$dir/$name.pid"; done
  rm -f "$dir/bin/kwin_wayland"
}

run_rig "plasma-wayland-rig.sh start DIR [--tools TOOLS_DIR] | stop DIR" "$@"
