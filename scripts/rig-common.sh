# shellcheck shell=bash
# Shell functions that the private desktops' scripts share (virtual-desktop.sh, sway-rig.sh,
# gnome-rig.sh, panel-rig.sh, kwin-rig.sh).
# Sourced, not run.

# Ends the script with a message that names it.
die() {
  echo "${0##*/}: $*" >&2
  exit 1
}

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

# True while a process of one of these process groups runs (zombies, which wait for PID 1 to
# reap them, count as ended).
groups_alive() {
  ps -eo pgid=,stat= | awk -v list=" $* " \
    'index(list, " " $1 " ") && $2 !~ /^Z/ { found = 1 } END { exit !found }'
}

# Ends the process group that spawn started, by the id recorded in FILE: TERM, up to 5 seconds
# for the leader and the rest of its group to end (a forked child can outlive its parent), then
# KILL. A process that leads no group (start_bus) is stopped by its id alone.
stop_group() {
  local file=$1 pid tries=0
  [ -f "$file" ] || return 0
  pid=$(cat "$file")
  rm -f "$file"
  [[ $pid =~ ^[0-9]+$ ]] || return 0
  kill -TERM -- "-$pid" 2>/dev/null || kill -TERM "$pid" 2>/dev/null || return 0
  while is_running "$pid" || groups_alive "$pid"; do
    [ "$tries" -lt 50 ] || { kill -KILL -- "-$pid" 2>/dev/null || kill -KILL "$pid" 2>/dev/null || true; break; }
    sleep 0.1
    tries=$((tries + 1))
  done
}

# start_xvfb [XVFB_OPTION...]: a private Xvfb leading a group of its own, as spawn starts one
# (its id in $dir/xvfb.pid, its output in $dir/xvfb.log); prints its display. Xvfb picks a free
# display number itself and writes it to the descriptor it is given.
start_xvfb() {
  local number_file=$dir/xvfb.display
  : >"$number_file"
  setsid Xvfb -displayfd 3 -screen 0 4096x2048x24 -nolisten tcp "$@" 3>"$number_file" \
    >"$dir/xvfb.log" 2>&1 </dev/null &
  echo $! >"$dir/xvfb.pid"
  wait_for 10 grep -q '[0-9]' "$number_file" || die "Xvfb did not start (see $dir/xvfb.log)"
  echo ":$(tr -dc 0-9 <"$number_file")"
}

# start_bus NAME [DBUS_DAEMON_OPTION...]: a private session-type dbus-daemon; records its id as
# $dir/NAME.pid and prints its address. The daemon forks itself away, so it leads no group of
# ours: stop_group stops it by its id alone.
start_bus() {
  local name=$1 reply
  shift
  reply=$(dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1 "$@") || return 1
  sed -n 2p <<<"$reply" >"$dir/$name.pid"
  sed -n 1p <<<"$reply"
}

# The folder XDG_RUNTIME_DIR points to: only its owner may enter it.
make_runtime_dir() {
  mkdir -p "$1"
  chmod 700 "$1"
}

bus_has_name() {
  dbus-send --bus="$DBUS_SESSION_BUS_ADDRESS" --print-reply --dest=org.freedesktop.DBus \
    /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner "string:$1" | grep -q 'boolean true'
}

# Prints $dir/env (lines NAME=VALUE) as shell exports, for eval.
print_exports() {
  sed 's/^\([A-Z_]*\)=\(.*\)$/export \1='"'"'\2'"'"'/' "$dir/env"
}

# watch_owner OWNER NAME SCRIPT: runs "SCRIPT stop $dir" once process OWNER has ended while NAME
# (recorded as $dir/NAME.pid) still runs, so that an owner that crashes before its clean-up
# leaves nothing behind; ends by itself once the rig has been stopped first.
watch_owner() {
  local owner=$1 pid
  [[ $owner =~ ^[0-9]+$ ]] || return 0
  pid=$(cat "$dir/$2.pid")
  (
    while is_running "$owner" && is_running "$pid"; do sleep 1; done
    is_running "$pid" && "$3" stop "$dir"
  ) </dev/null >/dev/null 2>&1 &
  disown
}

# The command line of every rig script: COMMAND DIR [options], in `dir` made absolute. `start`
# runs the script's start with the options and, when it fails half-way, its stop, which ends
# what it had started; `stop` runs its stop; a command the script lists in `rig_commands` runs
# the function of that name (dashes as underscores) with the options.
# Usage: run_rig "NAME.sh start|stop DIR [options]" "$@"
run_rig() {
  local usage=$1
  shift
  [ $# -ge 2 ] || die "usage: $usage"
  local command=$1
  dir=$(mkdir -p "$2" && cd "$2" && pwd)
  shift 2
  case $command in
    start)
      trap 'rc=$?; [ "$rc" -eq 0 ] || stop' EXIT
      start "$@"
      ;;
    stop) stop ;;
    *)
      [[ " ${rig_commands:-} " == *" $command "* ]] || die "unknown command $command"
      "${command//-/_}" "$@"
      ;;
  esac
}
