#!/usr/bin/env bash
# A private sway (wlroots) desktop for tests and scripts: sway with headless or nested-X11
# outputs, its own runtime folder, D-Bus session bus and HOME inside DIR, so nothing of the
# user's session is touched.
#
# Usage: scripts/sway-rig.sh start DIR [--outputs N] [--x11] [--config FILE]
#          Starts everything, writes DIR/env (lines NAME=VALUE: WAYLAND_DISPLAY, an absolute
#          path, SWAYSOCK, XDG_RUNTIME_DIR, the clients' own, DBUS_SESSION_BUS_ADDRESS, HOME,
#          XDG_CONFIG_HOME) and prints them as
#          exports:  eval "$(scripts/sway-rig.sh start /tmp/sway)"
#          --outputs N  outputs HEADLESS-1..N (default 1), or X11-1..N with --x11
#          --x11        sway on a private Xvfb (WLR_BACKENDS=x11): each output is an X window,
#                       and closing the window removes the output (see close-output)
#          --config F   lines appended to sway's configuration (e.g. a bar to run)
#        scripts/sway-rig.sh close-output DIR NAME [XTOOL]
#          Removes output NAME of an --x11 rig by asking its window to close (WM_DELETE_WINDOW,
#          sent by qozvar-xtool; default build/tests/support/desktop/qozvar-xtool).
#        scripts/sway-rig.sh stop DIR
#          Ends exactly what start started, children included.
# sway will not run as root: as root the script runs it as the system user qozvar-sway
# (created when missing); clients may stay root and use its socket. The session bus runs as the
# caller, so that the caller's clients may use it. With SWAY_RIG_OWNER_PID set
# the rig is also stopped once that process has ended, so a test that crashes leaves nothing.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=rig-common.sh
. "$here/rig-common.sh"
rig_user=qozvar-sway
poll_interval=0.02

# The command prefix that runs a program as the rig's user (nothing when not root).
as_rig_user() {
  if [ "$(id -u)" -eq 0 ]; then
    # Rigs started side by side may all find the user missing: useradd then fails for all but
    # one of them, while /etc/passwd is locked, and the others wait until the user (and its
    # group) can be taken on.
    local tries=0 prefix="setpriv --reuid=$rig_user --regid=$rig_user --init-groups"
    until $prefix true >/dev/null 2>&1; do
      useradd --system --no-create-home --shell /usr/sbin/nologin "$rig_user" 2>/dev/null && break
      [ "$tries" -lt 50 ] || die "cannot create the user $rig_user"
      tries=$((tries + 1))
      sleep 0.1
    done
    echo "$prefix"
  fi
}

# Every process carrying this rig's mark in its environment: sway, the bus and whatever they
# started, also the children that sway's exec detaches from it.
marked_processes() {
  grep -lzxF "SWAY_RIG_MARK=$mark" /proc/[0-9]*/environ 2>/dev/null |
    sed -n 's|^/proc/\([0-9]*\)/environ$|\1|p' || true
}

socket_ready() {
  compgen -G "$dir/runtime/sway-ipc.*.sock" >/dev/null && [ -S "$dir/runtime/wayland-1" ]
}

# Interns the atoms that wlroots' X11 back end only looks up (never creates); without them its
# windows ignore WM_DELETE_WINDOW and cannot be closed. -noreset keeps them for the server's life.
intern_window_atoms() {
  DISPLAY=$1 xprop -root -f WM_PROTOCOLS 32a -set WM_PROTOCOLS WM_DELETE_WINDOW &&
    DISPLAY=$1 xprop -root -f _NET_WM_NAME 8u -set _NET_WM_NAME rig &&
    DISPLAY=$1 xprop -root -f _VARIABLE_REFRESH 32c -set _VARIABLE_REFRESH 0
}

start() {
  local outputs=1 x11=0 extra_config=
  while [ $# -gt 0 ]; do
    case $1 in
      --outputs) outputs=$2; shift 2 ;;
      --x11) x11=1; shift ;;
      --config) extra_config=$2; shift 2 ;;
      *) die "unknown option $1" ;;
    esac
  done
  [[ $outputs =~ ^[1-8]$ ]] || die "--outputs takes 1 to 8"
  [ -z "$extra_config" ] || [ -r "$extra_config" ] || die "cannot read $extra_config"

  local prefix
  prefix=$(as_rig_user)
  mark=$(basename "$dir")-$$-$RANDOM
  echo "$mark" >"$dir/mark"
  mkdir -p "$dir/home/.config"
  make_runtime_dir "$dir/runtime"
  if [ -n "$prefix" ]; then
    chown -R "$rig_user:" "$dir/runtime" "$dir/home"
    chmod a+x "$dir"
    $prefix test -x "$dir/runtime" || die "$rig_user cannot reach $dir (a parent folder is closed)"
  fi

  {
    echo "# private rig: no bar, no idle, no wallpaper"
    [ -z "$extra_config" ] || cat "$extra_config"
  } >"$dir/sway.config"
  chmod 644 "$dir/sway.config"

  local backend=(WLR_BACKENDS=headless "WLR_HEADLESS_OUTPUTS=$outputs")
  if [ "$x11" -eq 1 ]; then
    local x_display
    # The mark reaches Xvfb through the environment, so that stop finds it too.
    x_display=$(SWAY_RIG_MARK=$mark start_xvfb -ac -noreset)
    wait_for 10 intern_window_atoms "$x_display" || die "Xvfb on $x_display does not answer"
    backend=(WLR_BACKENDS=x11 "WLR_X11_OUTPUTS=$outputs" "DISPLAY=$x_display")
    echo "$x_display" >"$dir/x-display"
  fi

  local common=("SWAY_RIG_MARK=$mark" "HOME=$dir/home" "XDG_CONFIG_HOME=$dir/home/.config"
    "XDG_RUNTIME_DIR=$dir/runtime")
  local bus_address=unix:path=$dir/runtime/bus
  # The bus belongs to the caller, whose clients (the tests, a panel) use it; sway needs none.
  setsid env -i PATH="$PATH" "${common[@]}" dbus-daemon --session --nofork --nopidfile \
    --address="$bus_address" </dev/null >"$dir/dbus.log" 2>&1 &

  # shellcheck disable=SC2086
  setsid env -i PATH="$PATH" "${common[@]}" "DBUS_SESSION_BUS_ADDRESS=$bus_address" \
    "${backend[@]}" WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    $prefix sway -c "$dir/sway.config" </dev/null >"$dir/sway.log" 2>&1 &
  echo $! >"$dir/sway.pid"

  wait_for 10 socket_ready || die "sway did not start (see $dir/sway.log)"
  [ -S "$dir/runtime/bus" ] || wait_for 5 test -S "$dir/runtime/bus" || die "no session bus"
  local swaysock
  swaysock=$(compgen -G "$dir/runtime/sway-ipc.*.sock" | head -n 1)
  wait_for 10 env SWAYSOCK="$swaysock" swaymsg -t get_outputs || die "sway does not answer"

  # Clients get a runtime folder of their own, and the compositor's socket by its absolute
  # path: Qt takes no runtime folder that another user owns, and would make /tmp/runtime-USER.
  make_runtime_dir "$dir/client-runtime"
  cat >"$dir/env" <<EOF
WAYLAND_DISPLAY=$dir/runtime/wayland-1
SWAYSOCK=$swaysock
XDG_RUNTIME_DIR=$dir/client-runtime
DBUS_SESSION_BUS_ADDRESS=$bus_address
HOME=$dir/home
XDG_CONFIG_HOME=$dir/home/.config
EOF
  [ -z "${SWAY_RIG_OWNER_PID:-}" ] || watch_owner "$SWAY_RIG_OWNER_PID" sway "$here/sway-rig.sh"
  print_exports
}

close_output() {
  local name=$1 xtool=${2:-$here/../build/tests/support/desktop/qozvar-xtool}
  [ -f "$dir/x-display" ] || die "close-output needs a rig started with --x11"
  local window
  window=$(DISPLAY=$(cat "$dir/x-display") xwininfo -root -children |
    awk -v name="$name" '$0 ~ "\"[^\"]*[^A-Za-z0-9-]" name "\"" {print $1; exit}')
  [ -n "$window" ] || die "no window for output $name"
  DISPLAY=$(cat "$dir/x-display") "$xtool" close "$window"
}

stop() {
  [ -f "$dir/mark" ] || return 0
  mark=$(cat "$dir/mark")
  local pid pids tries=0
  pids=$(marked_processes)
  [ -z "$pids" ] || kill -TERM $pids 2>/dev/null || true
  for pid in $pids; do
    while is_running "$pid"; do
      [ "$tries" -lt 100 ] || { kill -KILL "$pid" 2>/dev/null || true; }
      [ "$tries" -lt 150 ] || break
      sleep 0.05
      tries=$((tries + 1))
    done
  done
  rm -f "$dir/mark" "$dir"/*.pid
}

rig_commands="close-output"
run_rig "sway-rig.sh start|close-output|stop DIR [options]" "$@"
