#!/usr/bin/env bash
# A private phoc (the wlroots compositor of Phosh) for tests and scripts: phoc with headless or
# nested-X11 outputs, its own runtime folder, D-Bus session bus and HOME inside DIR, so nothing
# of the user's session is touched.
#
# Usage: scripts/phoc-rig.sh start DIR [--outputs N] [--x11]
#          Starts everything, writes DIR/env (lines NAME=VALUE: WAYLAND_DISPLAY, an absolute
#          path, XDG_RUNTIME_DIR, DBUS_SESSION_BUS_ADDRESS, HOME, XDG_CONFIG_HOME) and prints
#          them as exports:
#          eval "$(scripts/phoc-rig.sh start /tmp/phoc)"
#          --outputs N  outputs HEADLESS-1..N (default 2), or X11-1..N with --x11
#          --x11        phoc on a private Xvfb (WLR_BACKENDS=x11): each output is an X window
#        scripts/phoc-rig.sh stop DIR
#          Ends exactly what start started, children included.
# Limits of phoc 0.24 (Debian 12) as a rig: each output lists one mode (headless: 1280x720 at
# 60 Hz), so only the scale changes until `wlr-randr --custom-mode` gives an output another
# size, which then is the one mode it lists; the outputs have no make, model or serial beyond
# "headless" (nor an EDID: wlr-output-management carries none); no swaymsg-like control, so
# wlr-randr is the independent reader; phoc places a new output left of the ones it has
# (HEADLESS-2 at 0,0, HEADLESS-1 beside it). phoc runs as root too.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=rig-common.sh
. "$here/rig-common.sh"
poll_interval=0.02

socket_ready() { [ -S "$dir/runtime/wayland-0" ]; }

start() {
  local outputs=2 x11=0
  while [ $# -gt 0 ]; do
    case $1 in
      --outputs) outputs=$2; shift 2 ;;
      --x11) x11=1; shift ;;
      *) die "unknown option $1" ;;
    esac
  done
  [[ $outputs =~ ^[1-8]$ ]] || die "--outputs takes 1 to 8"

  mkdir -p "$dir/home/.config"
  make_runtime_dir "$dir/runtime"
  # No Xwayland: the rig's clients are Wayland clients, and phoc would start one per rig.
  printf '[core]\nxwayland=false\n' >"$dir/phoc.ini"

  local backend=(WLR_BACKENDS=headless "WLR_HEADLESS_OUTPUTS=$outputs")
  if [ "$x11" -eq 1 ]; then
    local x_display
    x_display=$(start_xvfb -ac -noreset)
    backend=(WLR_BACKENDS=x11 "WLR_X11_OUTPUTS=$outputs" "DISPLAY=$x_display")
    echo "$x_display" >"$dir/x-display"
  fi

  local common=("HOME=$dir/home" "XDG_CONFIG_HOME=$dir/home/.config"
    "XDG_RUNTIME_DIR=$dir/runtime")
  local bus_address
  bus_address=$(start_bus bus) || die "no session bus"
  spawn phoc env -i PATH="$PATH" "${common[@]}" "DBUS_SESSION_BUS_ADDRESS=$bus_address" \
    "${backend[@]}" WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman GSETTINGS_BACKEND=memory \
    phoc -C "$dir/phoc.ini"

  wait_for 10 socket_ready || die "phoc did not start (see $dir/phoc.log)"
  wait_for 10 env "${common[@]}" WAYLAND_DISPLAY=wayland-0 wlr-randr ||
    die "phoc does not answer (see $dir/phoc.log)"

  cat >"$dir/env" <<END
WAYLAND_DISPLAY=$dir/runtime/wayland-0
XDG_RUNTIME_DIR=$dir/runtime
DBUS_SESSION_BUS_ADDRESS=$bus_address
HOME=$dir/home
XDG_CONFIG_HOME=$dir/home/.config
END
  [ -z "${PHOC_RIG_OWNER_PID:-}" ] || watch_owner "$PHOC_RIG_OWNER_PID" phoc "$here/phoc-rig.sh"
  print_exports
}

stop() {
  stop_group "$dir/phoc.pid"
  stop_group "$dir/xvfb.pid"
  stop_group "$dir/bus.pid"
}

run_rig "phoc-rig.sh start|stop DIR [options]" "$@"
