# Shell functions that the private desktops' scripts share (virtual-desktop.sh, sway-rig.sh,
# gnome-rig.sh, panel-rig.sh).
# Sourced, not run.

# wait_for SECONDS COMMAND...: bounded poll until COMMAND succeeds, every $poll_interval
# seconds (0.05 unless the script sets it).
wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@" >/dev/null 2>&1; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep "${poll_interval:-0.05}"
  done
}

# True while the process runs; a zombie waiting for its parent to reap it counts as ended.
is_running() {
  local state
  state=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) || return 1
  [ -n "$state" ] && [ "$state" != Z ]
}

# Starts a background process as the leader of its own process group and session, so that it
# and every child it forks are stopped together; records the id as $dir/NAME.pid.
spawn() {
  local name=$1
  shift
  setsid "$@" >"$dir/$name.log" 2>&1 </dev/null &
  echo $! >"$dir/$name.pid"
}
