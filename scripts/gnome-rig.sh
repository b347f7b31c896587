#!/usr/bin/env bash
# A private GNOME display server for running and testing Qoz-Var on Wayland without touching
# the user's session: Mutter with its own D-Bus session bus, XDG_RUNTIME_DIR, HOME and settings,
# all inside DIR. Several rigs run side by side.
#
# Usage: scripts/gnome-rig.sh start DIR [--nested | --headless] [options]
#          Starts the rig, writes DIR/env (lines NAME=VALUE) and prints them as exports:
#            eval "$(scripts/gnome-rig.sh start /tmp/gnome --monitors 2)"
#          --nested (default)  Mutter on a private Xvfb with dummy monitors LVDS1..N that offer
#                              several modes each and really switch
#            --monitors N      dummy monitors, 1 to 5 (default 2)
#            --modes SPECS     their modes, first one current: '1920x1080@60:1280x720@60:1024x768'
#          --headless          Mutter without any display, with virtual monitors Meta-N (one
#                              mode each) and PipeWire, so that monitors can be plugged at run time
#            --virtual WxH[@R] one virtual monitor at start; repeatable (default one 1920x1080)
#          --shell             GNOME Shell headless (its top bar, on the virtual monitors) with
#                              the AppIndicator extension as the tray host, on a private system
#                              bus too, and PipeWire for the screen-cast stream that gives a
#                              remote-desktop session its absolute pointer
#          --fractional        fractional scales offered (layout in logical pixels)
#          --no-dbus-config    Mutter refuses configuration changes over D-Bus
#          --watcher           a StatusNotifierItem watcher, the tray host of Qt's tray icon
#          --tools DIR         folder of qozvar-sni-watcher (default build/tests/support/desktop)
#        scripts/gnome-rig.sh plug DIR WxH     (headless, shell) plugs a virtual monitor; prints its id
#        scripts/gnome-rig.sh unplug DIR ID    unplugs the monitor that plug gave this id
#        scripts/gnome-rig.sh restart-mutter DIR  Mutter ended and started again, as a session's
#                                              compositor that crashed and came back
#        scripts/gnome-rig.sh stop DIR         ends only what start and plug started, by the
#                                              process ids they recorded in DIR
# With GNOME_RIG_OWNER_PID set, the rig is also stopped once that process has ended, so that a
# test that crashes before its clean-up leaves nothing behind.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=rig-common.sh
. "$here/rig-common.sh"
wayland_name=qozvar-gnome
# Started in this order, stopped in the reverse one.
services=(xvfb dbus system-dbus pipewire wireplumber mutter watcher)

# The shell answers once its UI is up, and the extension serves the tray's watcher.
shell_answers() {
  mutter_answers && gdbus call --session -d org.gnome.Shell -o /org/gnome/Shell \
    -m org.freedesktop.DBus.Properties.Get org.gnome.Shell ShellVersion &&
    bus_has_name org.kde.StatusNotifierWatcher
}

mutter_answers() {
  [ -S "$XDG_RUNTIME_DIR/$wayland_name" ] && gdbus call --session -d org.gnome.Mutter.DisplayConfig \
    -o /org/gnome/Mutter/DisplayConfig -m org.gnome.Mutter.DisplayConfig.GetCurrentState
}

connector_count() {
  gdbus call --session -d org.gnome.Mutter.DisplayConfig -o /org/gnome/Mutter/DisplayConfig \
    -m org.gnome.Mutter.DisplayConfig.GetCurrentState | grep -o "('Meta-[0-9]*'" | sort -u | wc -l
}

# connector_count_is -gt|-lt N: for wait_for, which must count again on every try.
connector_count_is() {
  local count
  count=$(connector_count)
  case $1 in
    -gt) [ "$count" -gt "$2" ] ;;
    -lt) [ "$count" -lt "$2" ] ;;
    *) die "connector_count_is takes -gt or -lt" ;;
  esac
}

write_settings() {
  local features=$1
  mkdir -p "$HOME/.config/glib-2.0/settings"
  cat >"$HOME/.config/glib-2.0/settings/keyfile" <<EOF
[org/gnome/mutter]
experimental-features=[$features]

[org/gnome/shell]
enabled-extensions=['ubuntu-appindicators@ubuntu.com']
welcome-dialog-last-shown-version='999'

[org/gnome/desktop/notifications]
show-banners=false
EOF
}

# A bus of our own standing in for the system bus, which the shell needs to start (login
# manager); nothing answers on it, so the shell's system services stay off.
start_system_bus() {
  DBUS_SYSTEM_BUS_ADDRESS=$(start_bus system-dbus --address="unix:path=$XDG_RUNTIME_DIR/system-bus")
}

start_pipewire() {
  spawn pipewire pipewire
  wait_for 10 test -S "$XDG_RUNTIME_DIR/pipewire-0" || die "pipewire did not start"
  # The rig has no Bluetooth. WirePlumber's Bluetooth monitor watches logind's seats, and where
  # the machine has none (no /run/systemd/seats) WirePlumber ends, and no stream gets linked:
  # the user configuration's file of this name replaces the one that enables the monitor.
  mkdir -p "$XDG_CONFIG_HOME/wireplumber/bluetooth.lua.d"
  echo "-- no Bluetooth monitor in the rig" >"$XDG_CONFIG_HOME/wireplumber/bluetooth.lua.d/90-enable-all.lua"
  spawn wireplumber wireplumber
}

write_dbus_policy() {
  mkdir -p "$dir/xdg"
  cat >"$dir/xdg/monitors.xml" <<'EOF'
<monitors version="2">
  <policy>
    <dbus>no</dbus>
  </policy>
</monitors>
EOF
}

start() {
  local kind=nested monitors=2 modes= fractional=0 policy=0 watcher=0 virtual=()
  local tools="$here/../build/tests/support/desktop"
  while [ $# -gt 0 ]; do
    case $1 in
      --nested) kind=nested; shift ;;
      --headless) kind=headless; shift ;;
      --shell) kind=shell; shift ;;
      --monitors) monitors=$2; shift 2 ;;
      --modes) modes=$2; shift 2 ;;
      --virtual) virtual+=("$2"); shift 2 ;;
      --fractional) fractional=1; shift ;;
      --no-dbus-config) policy=1; shift ;;
      --watcher) watcher=1; shift ;;
      --tools) tools=$2; shift 2 ;;
      *) die "unknown option $1" ;;
    esac
  done
  [[ $monitors =~ ^[1-5]$ ]] || die "--monitors takes 1 to 5"
  [ ${#virtual[@]} -gt 0 ] || virtual=(1920x1080)
  [ "$watcher" -eq 0 ] || [ -x "$tools/qozvar-sni-watcher" ] ||
    die "no $tools/qozvar-sni-watcher (build first)"

  export HOME="$dir/home" XDG_RUNTIME_DIR="$dir/runtime"
  # Mesa keeps its shader cache under the user's home from the password file, not HOME, unless
  # XDG_CACHE_HOME names a folder.
  export XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache" GSETTINGS_BACKEND=keyfile
  rm -rf "$HOME" "$XDG_RUNTIME_DIR"
  mkdir -p "$XDG_CONFIG_HOME"
  make_runtime_dir "$XDG_RUNTIME_DIR"
  if [ "$fractional" -eq 1 ]; then
    write_settings "'scale-monitor-framebuffer'"
  else
    write_settings ""
  fi
  local config_dirs=/etc/xdg
  if [ "$policy" -eq 1 ]; then
    write_dbus_policy
    config_dirs="$dir/xdg:/etc/xdg"
  fi

  export DBUS_SESSION_BUS_ADDRESS
  DBUS_SESSION_BUS_ADDRESS=$(start_bus dbus --address="unix:path=$XDG_RUNTIME_DIR/bus")

  # Everything Mutter runs with is in its command, so that restart-mutter can run it again.
  local mutter=(env -u DISPLAY "HOME=$HOME" "XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR" "XDG_CONFIG_HOME=$XDG_CONFIG_HOME"
    "XDG_CACHE_HOME=$XDG_CACHE_HOME"
    "GSETTINGS_BACKEND=keyfile" "DBUS_SESSION_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS"
    "XDG_CONFIG_DIRS=$config_dirs")
  if [ "$kind" = shell ]; then
    start_system_bus
    start_pipewire
    mutter+=("DBUS_SYSTEM_BUS_ADDRESS=$DBUS_SYSTEM_BUS_ADDRESS" gnome-shell --headless)
    for size in "${virtual[@]}"; do mutter+=(--virtual-monitor "$size"); done
  elif [ "$kind" = nested ]; then
    local x_display
    # shellcheck disable=SC2119 # no options: Xvfb as start_xvfb sets it up
    x_display=$(start_xvfb)
    mutter+=("DISPLAY=$x_display" "MUTTER_DEBUG_NUM_DUMMY_MONITORS=$monitors")
    [ -z "$modes" ] || mutter+=("MUTTER_DEBUG_DUMMY_MODE_SPECS=$modes")
    mutter+=(mutter --nested)
  else
    start_pipewire
    mutter+=(mutter --headless)
    for size in "${virtual[@]}"; do mutter+=(--virtual-monitor "$size"); done
  fi
  mutter+=(--wayland --no-x11 "--wayland-display=$wayland_name")
  declare -p mutter >"$dir/mutter.command"
  spawn mutter "${mutter[@]}"
  if [ "$kind" = shell ]; then
    # Generous: the shell once took 25 s to give its first answer.
    wait_for 60 shell_answers || die "GNOME Shell did not start (see $dir/mutter.log)"
  else
    wait_for 20 mutter_answers || die "Mutter did not start (see $dir/mutter.log)"
  fi

  if [ "$watcher" -eq 1 ]; then
    spawn watcher "$tools/qozvar-sni-watcher"
    wait_for 10 bus_has_name org.kde.StatusNotifierWatcher || die "the tray watcher did not start"
  fi
  [ -z "${GNOME_RIG_OWNER_PID:-}" ] || watch_owner "$GNOME_RIG_OWNER_PID" mutter "$here/gnome-rig.sh"

  cat >"$dir/env" <<EOF
WAYLAND_DISPLAY=$wayland_name
DBUS_SESSION_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS
HOME=$HOME
XDG_CONFIG_HOME=$XDG_CONFIG_HOME
XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR
XDG_SESSION_TYPE=wayland
QT_QPA_PLATFORM=wayland
EOF
  print_exports
}

# Loads the rig's environment for plug and unplug.
load_env() {
  [ -f "$dir/env" ] || die "no rig in $dir"
  set -a
  # shellcheck disable=SC1091
  . "$dir/env"
  set +a
  unset DISPLAY
}

plug() {
  [ $# -eq 1 ] || die "usage: gnome-rig.sh plug DIR WxH"
  local size=$1 id before
  [[ $size =~ ^[0-9]+x[0-9]+$ ]] || die "plug takes WIDTHxHEIGHT"
  [ -f "$dir/pipewire.pid" ] || die "plug needs a --headless or --shell rig"
  load_env
  before=$(connector_count)
  id=1
  while [ -f "$dir/plug-$id.pid" ]; do id=$((id + 1)); done
  spawn "plug-$id" "$here/gnome-virtual-monitor.py" "$size" "$dir/plug-$id.ready"
  wait_for 10 test -s "$dir/plug-$id.ready" || die "the virtual monitor's stream did not start"
  wait_for 10 connector_count_is -gt "$before" || die "Mutter added no monitor"
  echo "$id"
}

unplug() {
  [ $# -eq 1 ] || die "usage: gnome-rig.sh unplug DIR ID"
  local id=$1 before
  [ -f "$dir/plug-$id.pid" ] || die "no plugged monitor $id"
  load_env
  before=$(connector_count)
  stop_group "$dir/plug-$id.pid"
  rm -f "$dir/plug-$id.ready"
  wait_for 10 connector_count_is -lt "$before" || die "Mutter removed no monitor"
}

restart_mutter() {
  load_env
  stop_group "$dir/mutter.pid"
  local mutter
  # shellcheck disable=SC1091
  . "$dir/mutter.command"
  spawn mutter "${mutter[@]}"
  wait_for 20 mutter_answers || die "Mutter did not start again (see $dir/mutter.log)"
}

stop() {
  local file i
  for file in "$dir"/plug-*.pid; do
    [ -e "$file" ] && stop_group "$file"
  done
  for ((i = ${#services[@]} - 1; i >= 0; i--)); do
    stop_group "$dir/${services[i]}.pid"
  done
  rm -f "$dir"/plug-*.ready
}

rig_commands="plug unplug restart-mutter"
run_rig "gnome-rig.sh start|plug|unplug|restart-mutter|stop DIR [options]" "$@"
