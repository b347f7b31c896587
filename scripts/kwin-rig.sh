#!/usr/bin/env bash
# A private KWin (Wayland, virtual back end) with its own runtime folder, session bus and HOME,
# for the KDE tests and for trying the program by hand.
#   scripts/kwin-rig.sh start DIR [OUTPUTS [WIDTH [HEIGHT]]]
#       starts KWin with OUTPUTS (2) outputs Virtual-0.. of WIDTHxHEIGHT (1920x1080) and writes
#       DIR/env: XDG_RUNTIME_DIR, WAYLAND_DISPLAY, DBUS_SESSION_BUS_ADDRESS and HOME lines that a
#       client sources (the program, kscreen-doctor with QT_QPA_PLATFORM=wayland)
#   scripts/kwin-rig.sh stop DIR
#       stops the KWin and the bus it started, children included, and nothing else
# /usr/bin/kwin_wayland carries a file capability that a container may not grant; a plain copy,
# still named kwin_wayland, runs without it.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=rig-common.sh
. "$here/rig-common.sh"

usage() {
  echo "usage: $0 start DIR [OUTPUTS [WIDTH [HEIGHT]]] | stop DIR" >&2
  exit 2
}

# Ready when the socket exists and KWin owns its bus name.
kwin_ready() {
  [ -S "$runtime/wayland-kwin" ] && bus_has_name org.kde.KWin
}

kwin_ready_or_gone() {
  kwin_ready || ! is_running "$(cat "$dir/kwin.pid")"
}

start() {
  local dir=$1 outputs=${2:-2} width=${3:-1920} height=${4:-1080}
  mkdir -p "$dir/home" "$dir/bin"
  make_runtime_dir "$dir/runtime"
  cp /usr/bin/kwin_wayland "$dir/bin/kwin_wayland"
  local runtime
  runtime=$(cd "$dir/runtime" && pwd)
  local DBUS_SESSION_BUS_ADDRESS="unix:path=$runtime/bus"

  spawn dbus dbus-daemon --session --address="$DBUS_SESSION_BUS_ADDRESS" --nofork --nopidfile

  # KWin takes its own Qt platform; a client's QT_QPA_PLATFORM must not reach it.
  spawn kwin env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY -u DISPLAY -u KSCREEN_BACKEND \
    XDG_RUNTIME_DIR="$runtime" DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS" HOME="$dir/home" \
    QT_QPA_PLATFORM=wayland-org.kde.kwin.qpa KWIN_COMPOSE=Q \
    "$dir/bin/kwin_wayland" --virtual --socket wayland-kwin --width "$width" --height "$height" \
    --output-count "$outputs" --scale 1 --no-lockscreen --no-global-shortcuts --no-kactivities

  if wait_for 10 kwin_ready_or_gone && kwin_ready; then
    cat >"$dir/env" <<ENV
XDG_RUNTIME_DIR=$runtime
WAYLAND_DISPLAY=wayland-kwin
DBUS_SESSION_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS
HOME=$(cd "$dir/home" && pwd)
ENV
    return 0
  fi
  echo "kwin-rig.sh: KWin did not come up; its log:" >&2
  cat "$dir/kwin.log" >&2
  stop "$dir"
  return 1
}

stop() {
  local dir=$1
  stop_group "$dir/kwin.pid"
  stop_group "$dir/dbus.pid"
  rm -f "$dir/bin/kwin_wayland" "$dir/env"
}

[ $# -ge 2 ] || usage
case "$1" in
  start) start "${@:2}" ;;
  stop) stop "$2" ;;
  *) usage ;;
esac
