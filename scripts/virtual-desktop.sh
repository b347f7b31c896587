#!/usr/bin/env bash
# A private virtual desktop for running and testing Qoz-Var without touching the user's session:
# an Xorg with the dummy driver, its own D-Bus session bus, a StatusNotifierItem watcher (the
# tray host that Qt's tray icon talks to over D-Bus) and, on request, trayer (an XEmbed tray).
# HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR point into DIR, so no file of the user is touched.
#
# Usage: scripts/virtual-desktop.sh start DIR [--outputs N] [--no-watcher] [--trayer]
#                                             [--tools TOOLS_DIR]
#          Starts everything, writes DIR/env (lines NAME=VALUE) and prints them as exports:
#            eval "$(scripts/virtual-desktop.sh start /tmp/desk)"
#          --outputs N  active outputs DUMMY0..DUMMY(N-1), each right of the previous (default 2)
#          --tools      folder of qozvar-sni-watcher (default build/tests/support/desktop)
#        scripts/virtual-desktop.sh stop DIR
#          Ends only what start started, by the process ids it recorded in DIR.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=rig-common.sh
. "$here/rig-common.sh"

trayer_is_up() {
  "$tools/qozvar-xtool" windows | grep -q ' panel.trayer '
}

# Brings up DUMMY1..DUMMY(N-1) with a few of the modes the server knows, each right of the
# previous one; the dummy driver lists every mode on every output once it is added.
add_outputs() {
  local count=$1 i mode modes
  modes=$(xrandr --current | awk '/^DUMMY0 /{on=1; next} /^[^ ]/{on=0} on && $1 ~ /^[0-9]+x[0-9]+$/ {print $1}')
  local wanted=()
  for mode in 1280x720 1024x768 1920x1080 800x600; do
    grep -qx "$mode" <<<"$modes" && wanted+=("$mode")
  done
  [ ${#wanted[@]} -gt 0 ] || mapfile -t wanted < <(head -n 3 <<<"$modes")
  [ ${#wanted[@]} -gt 0 ] || die "the X server offers no modes"
  for ((i = 1; i < count; i++)); do
    for mode in "${wanted[@]}"; do
      xrandr --addmode "DUMMY$i" "$mode"
    done
    xrandr --output "DUMMY$i" --mode "${wanted[0]}" --right-of "DUMMY$((i - 1))"
  done
}

start() {
  local outputs=2 watcher=1 with_trayer=0
  tools="$here/../build/tests/support/desktop"
  while [ $# -gt 0 ]; do
    case $1 in
      --outputs) outputs=$2; shift 2 ;;
      --no-watcher) watcher=0; shift ;;
      --trayer) with_trayer=1; shift ;;
      --tools) tools=$2; shift 2 ;;
      *) die "unknown option $1" ;;
    esac
  done
  [[ $outputs =~ ^[1-9][0-9]?$ ]] && [ "$outputs" -le 16 ] || die "--outputs takes 1 to 16"
  [ -x "$tools/qozvar-sni-watcher" ] || die "no $tools/qozvar-sni-watcher (build first)"

  mkdir -p "$dir/home/.config"
  make_runtime_dir "$dir/runtime"
  "$here/xorg-dummy.sh" start "$dir/xorg" >/dev/null || die "Xorg did not start"
  export DISPLAY
  DISPLAY=$(cat "$dir/xorg/display")
  wait_for 20 xrandr --current || die "Xorg on $DISPLAY does not answer"
  add_outputs "$outputs"

  export DBUS_SESSION_BUS_ADDRESS
  DBUS_SESSION_BUS_ADDRESS=$(start_bus dbus)

  if [ "$watcher" -eq 1 ]; then
    spawn watcher "$tools/qozvar-sni-watcher"
    wait_for 10 bus_has_name org.kde.StatusNotifierWatcher || die "the tray watcher did not start"
  fi
  if [ "$with_trayer" -eq 1 ]; then
    spawn trayer trayer --edge top --align right --widthtype request --height 24
    wait_for 10 trayer_is_up || die "trayer did not start"
  fi

  cat >"$dir/env" <<EOF
DISPLAY=$DISPLAY
DBUS_SESSION_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS
HOME=$dir/home
XDG_CONFIG_HOME=$dir/home/.config
XDG_RUNTIME_DIR=$dir/runtime
QT_QPA_PLATFORM=xcb
EOF
  print_exports
}

stop() {
  stop_group "$dir/trayer.pid"
  local xorg_stop=
  if [ -d "$dir/xorg" ]; then
    "$here/xorg-dummy.sh" stop "$dir/xorg" &
    xorg_stop=$!
  fi
  stop_group "$dir/watcher.pid"
  stop_group "$dir/dbus.pid"
  [ -z "$xorg_stop" ] || wait "$xorg_stop" || true
}

run_rig "virtual-desktop.sh start|stop DIR [options]" "$@"
