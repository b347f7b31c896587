#!/usr/bin/env bash
# A private Xorg with the dummy video driver, for tests and for the run command.
#   scripts/xorg-dummy.sh start DIR   starts a server on a free display number; writes
#                                     DIR/display (":N"), DIR/pid, DIR/xorg.conf, DIR/xorg.log
#   scripts/xorg-dummy.sh stop DIR    stops the server whose pid is in DIR/pid
# With XORG_DUMMY_OWNER_PID set, the server is also stopped once that process has ended, so
# that a test that crashes before its clean-up leaves no server behind.
# The dummy driver offers outputs DUMMY0..DUMMY15; DUMMY0 comes up driven. More come up with
#   xrandr --addmode DUMMY1 1280x720 && xrandr --output DUMMY1 --mode 1280x720 --right-of DUMMY0
# The driver refuses interlaced and double-scan modelines in the config; xrandr --newmode and
# --addmode still give them to an output.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=rig-common.sh
. "$here/rig-common.sh"

usage() {
  echo "usage: $0 start|stop DIR" >&2
  exit 2
}

write_config() {
  # Modes have distinct names so that each one can be chosen by name with xrandr.
  cat >"$1" <<'EOF'
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoEnableDevices" "false"
  Option "AllowEmptyInput" "true"
  Option "DontVTSwitch" "true"
  Option "BlankTime" "0"
  Option "StandbyTime" "0"
  Option "SuspendTime" "0"
  Option "OffTime" "0"
EndSection

Section "Device"
  Identifier "dummy-device"
  Driver "dummy"
  VideoRam 256000
  DacSpeed 1000
EndSection

Section "Monitor"
  Identifier "dummy-monitor"
  HorizSync 5.0 - 1000.0
  VertRefresh 5.0 - 200.0
  Option "ReducedBlanking" "true"
  Modeline "1920x1080" 148.50 1920 2008 2052 2200 1080 1084 1089 1125 +HSync +VSync
  Modeline "1920x1080_144" 451.72 1920 2080 2296 2672 1080 1081 1084 1174 -HSync +VSync
  Modeline "2560x1440" 241.50 2560 2608 2640 2720 1440 1443 1448 1481 +HSync -VSync
  Modeline "1600x900" 108.00 1600 1624 1704 1800 900 901 904 1000 +HSync +VSync
  Modeline "1280x720" 74.25 1280 1390 1430 1650 720 725 730 750 +HSync +VSync
  Modeline "1024x768" 65.00 1024 1048 1184 1344 768 771 777 806 -HSync -VSync
  Modeline "800x600" 40.00 800 840 968 1056 600 601 605 628 +HSync +VSync
EndSection

Section "Screen"
  Identifier "dummy-screen"
  Device "dummy-device"
  Monitor "dummy-monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 5120 2880
    Modes "1920x1080"
  EndSubSection
EndSection

Section "ServerLayout"
  Identifier "dummy-layout"
  Screen "dummy-screen"
EndSection
EOF
}

display_is_free() {
  [ ! -e "/tmp/.X11-unix/X$1" ] && [ ! -e "/tmp/.X$1-lock" ]
}

# Waits until the server answers (true) or has died or taken too long (false).
wait_until_ready() {
  local number=$1 pid=$2 tries=0
  while [ "$tries" -lt 150 ]; do
    is_running "$pid" || return 1
    if xdpyinfo -display ":$number" >/dev/null 2>&1; then
      return 0
    fi
    sleep 0.1
    tries=$((tries + 1))
  done
  return 1
}

stop_pid() {
  local pid=$1 tries=0
  kill -TERM "$pid" 2>/dev/null || return 0
  while is_running "$pid"; do
    if [ "$tries" -ge 100 ]; then
      kill -KILL "$pid" 2>/dev/null || true
    fi
    if [ "$tries" -ge 150 ]; then
      return 1
    fi
    sleep 0.1
    tries=$((tries + 1))
  done
  return 0
}

# A server that was killed leaves its lock file and socket behind, which would keep its display
# number from being used again; they are removed only while the lock still names that server.
remove_leftovers() {
  local number=$1 pid=$2 lock=/tmp/.X$1-lock holder
  [ -f "$lock" ] || return 0
  holder=$(tr -d ' \n' 2>/dev/null <"$lock") || return 0
  [ "$holder" = "$pid" ] && ! is_running "$pid" || return 0
  rm -f "/tmp/.X11-unix/X$number" "$lock"
}

# Stops the server and removes what a killed one left behind.
stop_server() {
  local number=$1 pid=$2 status=0
  stop_pid "$pid" || status=$?
  remove_leftovers "$number" "$pid"
  return "$status"
}

# Stops the server when its owner ends; ends by itself when the server is stopped first. The
# server's id is given, not read from a NAME.pid file as rig-common.sh's watch_owner does.
watch_owner() {
  local owner=$1 number=$2 pid=$3
  [[ "$owner" =~ ^[0-9]+$ ]] || return 0
  (
    while is_running "$owner" && is_running "$pid"; do sleep 1; done
    stop_server "$number" "$pid"
  ) </dev/null >/dev/null 2>&1 &
  disown
}

start() {
  local dir=$1
  mkdir -p "$dir" "$dir/xorg.conf.d"
  dir=$(cd "$dir" && pwd)
  write_config "$dir/xorg.conf"
  rm -f "$dir/display" "$dir/pid"

  local attempt number pid
  for attempt in $(seq 1 20); do
    number=$((50 + RANDOM % 900))
    display_is_free "$number" || continue
    # setsid: the server must not receive the terminal's signals meant for the caller.
    setsid Xorg -noreset -nolisten tcp -config "$dir/xorg.conf" -configdir "$dir/xorg.conf.d" \
      -logfile "$dir/xorg.log" ":$number" </dev/null >"$dir/xorg.out" 2>&1 &
    pid=$!
    if wait_until_ready "$number" "$pid"; then
      echo "$pid" >"$dir/pid"
      echo ":$number" >"$dir/display"
      [ -n "${XORG_DUMMY_OWNER_PID:-}" ] && watch_owner "$XORG_DUMMY_OWNER_PID" "$number" "$pid"
      return 0
    fi
    # Lost a race for the number, or the server failed: stop what is left and try another.
    stop_pid "$pid" || true
    wait "$pid" 2>/dev/null || true
    echo "xorg-dummy: attempt $attempt on :$number failed" >&2
  done
  echo "xorg-dummy: could not start Xorg (see $dir/xorg.log and $dir/xorg.out)" >&2
  return 1
}

stop() {
  local dir=$1 pid number
  [ -f "$dir/pid" ] || return 0
  pid=$(cat "$dir/pid")
  number=$(sed -n 's/^:\([0-9]*\)$/\1/p' "$dir/display" 2>/dev/null)
  [[ "$pid" =~ ^[0-9]+$ && "$number" =~ ^[0-9]+$ ]] || return 1
  stop_server "$number" "$pid"
  rm -f "$dir/pid"
}

[ $# -eq 2 ] || usage
case "$1" in
  start) start "$2" ;;
  stop) stop "$2" ;;
  *) usage ;;
esac
