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

usage() {
  echo "usage: $0 start DIR [OUTPUTS [WIDTH [HEIGHT]]] | stop DIR" >&2
  exit 2
}

# True while a process of one of these groups (not yet ended: zombies wait for PID 1, which
# may reap late) is still running.
groups_alive() {
  ps -eo pgid=,stat= | awk -v list=" $* " \
    'index(list, " " $1 " ") && $2 !~ /^Z/ { found = 1 } END { exit !found }'
}

# Ends the process groups we started (each started with setsid, so the group holds exactly
# its children) and waits for them; a forked child can outlive its parent.
stop_groups() {
  local groups=() signals=() file
  for file in "$@"; do
    [ -f "$file" ] && groups+=("$(cat "$file")")
  done
  [ ${#groups[@]} -gt 0 ] || return 0
  for file in "${groups[@]}"; do signals+=("-$file"); done
  # KWin keeps nothing worth a long goodbye here: a short grace, then the end.
  kill -TERM -- "${signals[@]}" 2>/dev/null || true
  for _ in $(seq 20); do
    groups_alive "${groups[@]}" || break
    sleep 0.05
  done
  kill -KILL -- "${signals[@]}" 2>/dev/null || true
  rm -f "$@"
}

start() {
  local dir=$1 outputs=${2:-2} width=${3:-1920} height=${4:-1080}
  mkdir -p "$dir/runtime" "$dir/home" "$dir/bin"
  chmod 0700 "$dir/runtime"
  cp /usr/bin/kwin_wayland "$dir/bin/kwin_wayland"
  local runtime
  runtime=$(cd "$dir/runtime" && pwd)
  local bus="unix:path=$runtime/bus"

  setsid dbus-daemon --session --address="$bus" --nofork --nopidfile \
    >"$dir/dbus.log" 2>&1 &
  echo $! >"$dir/dbus.pid"

  # KWin takes its own Qt platform; a client's QT_QPA_PLATFORM must not reach it.
  setsid env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY -u DISPLAY -u KSCREEN_BACKEND \
    XDG_RUNTIME_DIR="$runtime" DBUS_SESSION_BUS_ADDRESS="$bus" HOME="$dir/home" \
    QT_QPA_PLATFORM=wayland-org.kde.kwin.qpa KWIN_COMPOSE=Q \
    "$dir/bin/kwin_wayland" --virtual --socket wayland-kwin --width "$width" --height "$height" \
    --output-count "$outputs" --scale 1 --no-lockscreen --no-global-shortcuts --no-kactivities \
    >"$dir/kwin.log" 2>&1 &
  echo $! >"$dir/kwin.pid"

  # Ready when the socket exists and KWin owns its bus name.
  for _ in $(seq 200); do
    if [ -S "$runtime/wayland-kwin" ] &&
      DBUS_SESSION_BUS_ADDRESS="$bus" dbus-send --session --print-reply --dest=org.freedesktop.DBus \
        /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner string:org.kde.KWin 2>/dev/null |
      grep -q 'boolean true'; then
      cat >"$dir/env" <<ENV
XDG_RUNTIME_DIR=$runtime
WAYLAND_DISPLAY=wayland-kwin
DBUS_SESSION_BUS_ADDRESS=$bus
HOME=$(cd "$dir/home" && pwd)
ENV
      return 0
    fi
    if ! kill -0 "$(cat "$dir/kwin.pid")" 2>/dev/null; then break; fi
    sleep 0.05
  done
  echo "kwin-rig.sh: KWin did not come up; its log:" >&2
  cat "$dir/kwin.log" >&2
  stop "$dir"
  return 1
}

stop() {
  local dir=$1
  stop_groups "$dir/kwin.pid" "$dir/dbus.pid"
  rm -f "$dir/bin/kwin_wayland" "$dir/env"
}

[ $# -ge 2 ] || usage
case "$1" in
  start) start "${@:2}" ;;
  stop) stop "$2" ;;
  *) usage ;;
esac
