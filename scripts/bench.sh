#!/usr/bin/env bash
# Performance of Qoz-Var side by side with its references, in one run on private desktops of
# every session type: a dummy Xorg (xrandr; the minimal Qt tray program for start-up, menu
# opening and idle cost), sway on Xvfb (wlr-randr, swaymsg; headless sway cannot commit
# outputs), KWin's virtual back end (kscreen-doctor) and Mutter nested on Xvfb (gdbus). Builds
# a Release tree, runs every benchmark and prints one Markdown table with each row's verdict
# against its target (medians and ratios; one run's absolute numbers mean little on a shared
# machine).
#
# Usage: scripts/bench.sh [--quick]
#   --quick       fewer runs and 10 s of idle instead of 60 s, for trying the script out
#   BUILD_DIR     build tree to use (default build-bench)
# Needs the packages of scripts/install-deps.sh.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=${BUILD_DIR:-$root/build-bench}

catalogue_runs=100
switch_runs=40
startup_runs=40
menu_open_runs=200
idle_seconds=60
storm_changes=100
if [ "${1:-}" = "--quick" ]; then
  catalogue_runs=20
  switch_runs=10
  startup_runs=5
  menu_open_runs=40
  idle_seconds=10
elif [ $# -gt 0 ]; then
  echo "usage: scripts/bench.sh [--quick]" >&2
  exit 2
fi

log() { echo "bench.sh: $*" >&2; }

# --- build -----------------------------------------------------------------------------------
log "building (Release) in $build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target qoz-var qoz-var-tray minimal_tray qozvar-sni-watcher \
  qozvar-alternate qozvar-catalogue-once qozvar-switch-bench qozvar-menu-bench qozvar-tray-bench \
  qozvar-gnome-switch-bench qozvar-xtool >/dev/null

program=$build/bin/qoz-var
reference=$build/bench/qt/minimal_tray
alternate=$build/bench/timing/qozvar-alternate
catalogue=$build/bench/x11/qozvar-catalogue-once
switch=$build/bench/x11/qozvar-switch-bench
gnome_switch=$build/bench/gnome/qozvar-gnome-switch-bench
menu=$build/bench/program/qozvar-menu-bench
tray=$build/bench/program/qozvar-tray-bench
watcher=$build/tests/support/desktop/qozvar-sni-watcher
gdbus_switch=$root/bench/gnome/gdbus_switch.sh

# --- private desktop -------------------------------------------------------------------------
desk=$(mktemp -d /tmp/qozvar-bench.XXXXXX)
# sway runs as a user of its own when this script runs as root: it must reach its rig's folder.
chmod a+x "$desk"
results=$desk/results
mkdir -p "$results"
stop_desktop() {
  "$here/virtual-desktop.sh" stop "$desk" >/dev/null 2>&1 || true
  "$here/gnome-rig.sh" stop "$desk/gnome" >/dev/null 2>&1 || true
  [ ! -f "$desk/sway-watcher.pid" ] || kill "$(cat "$desk/sway-watcher.pid")" 2>/dev/null || true
  "$here/sway-rig.sh" stop "$desk/sway" >/dev/null 2>&1 || true
  "$here/kwin-rig.sh" stop "$desk/kwin" >/dev/null 2>&1 || true
  rm -rf "$desk"
}
trap stop_desktop EXIT
eval "$("$here/virtual-desktop.sh" start "$desk" --outputs 2 --tools "$build/tests/support/desktop")"

# value FILE KEY: the value of a key=value line.
value() { sed -n "s/^$2=//p" "$1"; }

# Brings outputs DUMMY0..DUMMY(N-1) up, each right of the previous one.
use_outputs() {
  local wanted=$1 i
  for ((i = 1; i < wanted; i++)); do
    xrandr --current | grep -q "^DUMMY$i [a-z]* [0-9]" && continue
    xrandr --addmode "DUMMY$i" 1280x720 2>/dev/null || true
    xrandr --addmode "DUMMY$i" 1024x768 2>/dev/null || true
    xrandr --output "DUMMY$i" --mode 1280x720 --right-of "DUMMY$((i - 1))"
  done
}

# --- 1. catalogue, 2/4/8 outputs, whole processes --------------------------------------------
for outputs in 2 4 8; do
  use_outputs "$outputs"
  log "catalogue with $outputs outputs: $catalogue_runs runs each"
  "$alternate" "$catalogue_runs" "$catalogue" -- xrandr --current >"$results/catalogue$outputs"
done
# Back to two outputs for the rest: the rightmost one switches without moving a neighbour.
for i in 2 3 4 5 6 7; do xrandr --output "DUMMY$i" --off; done
xrandr --output DUMMY1 --mode 1280x720

# --- 3. switch ---------------------------------------------------------------------------------
log "switch: $switch_runs runs each"
# In this process: the back end's switch (server grab, every output and CRTC read, the layout
# planned) against only the RandR requests the change needs, the limit; both until the same
# RandR notification.
"$switch" "$switch_runs" DUMMY1 1280x720 1024x768 bare >"$results/switch"

# --- 3b. switch on GNOME: a private Mutter nested on Xvfb, its own bus ----------------------
log "GNOME switch: $switch_runs runs each"
(
  eval "$("$here/gnome-rig.sh" start "$desk/gnome" --monitors 2 \
    --modes '1920x1080@60:1280x720@60:1024x768')"
  "$gnome_switch" "$switch_runs" >"$results/gnome_switch"
  # Whole processes: qoz-var list against one gdbus GetCurrentState call; qoz-var set LVDS2
  # against a gdbus script that reads the serial and applies the same layout. A always goes
  # first, so that every run really switches (the two ask for different modes).
  "$alternate" "$catalogue_runs" "$program" list -- gdbus call --session \
    -d org.gnome.Mutter.DisplayConfig -o /org/gnome/Mutter/DisplayConfig \
    -m org.gnome.Mutter.DisplayConfig.GetCurrentState >"$results/gnome_list"
  "$alternate" --a-first "$switch_runs" "$program" set LVDS2 1024x768 -- \
    "$gdbus_switch" 1280x720@60.000 >"$results/gnome_set"
)
"$here/gnome-rig.sh" stop "$desk/gnome" >/dev/null

# --- 4. start-up, 5. idle --------------------------------------------------------------------
log "start-up: $startup_runs runs each"
"$tray" startup "$startup_runs" "$program" "$reference" >"$results/startup"
log "menu open: $menu_open_runs runs each"
"$tray" menu-open "$menu_open_runs" "$program" "$reference" "$results/menu_tree" \
  >"$results/menu_open"
# How much of the start-up is the menu's size: the reference given the same tree.
"$tray" startup "$startup_runs" "$program" "$reference" --menu "$results/menu_tree" \
  >"$results/startup_same_menu"
log "idle: $idle_seconds s, both programs side by side"
"$tray" idle "$idle_seconds" "$program" "$reference" >"$results/idle"

# --- 6. rebuild storm ------------------------------------------------------------------------
log "rebuild storm: $storm_changes reconfigurations"
"$tray" storm "$storm_changes" "$program" DUMMY1 1280x720 1024x768 800x600 >"$results/storm"
xrandr --output DUMMY1 --mode 1280x720

# --- 7. command line -------------------------------------------------------------------------
# Both sides are one whole process that switches DUMMY1: qoz-var set with no tray running (it
# finds none on the session bus, reads the displays and the recent-modes file, switches and
# saves), xrandr --output --mode (reads the screen resources and switches). Each run really
# switches: the two ask for different modes and run in turn.
log "command line set: $catalogue_runs runs each"
"$alternate" --a-first "$catalogue_runs" "$program" set DUMMY1 1024x768 -- \
  xrandr --output DUMMY1 --mode 1280x720 >"$results/set"
# qoz-var list (no tray: it reads the displays and the recent-modes file itself) against
# xrandr --current, both printing every display and mode.
"$alternate" "$catalogue_runs" "$program" list -- xrandr --current >"$results/list"

# --- 8. sway on Xvfb: two X11 outputs, its own bus with a tray watcher ----------------------
log "sway: start-up, menu open, idle, list and set"
(
  unset DISPLAY
  eval "$("$here/sway-rig.sh" start "$desk/sway" --x11 --outputs 2)"
  export QT_QPA_PLATFORM=wayland
  setsid "$watcher" >"$desk/sway-watcher.log" 2>&1 </dev/null &
  echo $! >"$desk/sway-watcher.pid"
  for _ in $(seq 100); do
    gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
      -m org.freedesktop.DBus.GetNameOwner org.kde.StatusNotifierWatcher >/dev/null 2>&1 && break
    sleep 0.05
  done
  "$tray" startup "$startup_runs" "$program" "$reference" >"$results/sway_startup"
  "$tray" menu-open "$menu_open_runs" "$program" "$reference" "$results/sway_menu_tree" \
    >"$results/sway_menu_open"
  "$tray" startup "$startup_runs" "$program" "$reference" --menu "$results/sway_menu_tree" \
    >"$results/sway_startup_same_menu"
  "$tray" idle "$idle_seconds" "$program" "$reference" >"$results/sway_idle"
  "$alternate" "$catalogue_runs" "$program" list -- wlr-randr >"$results/sway_list_wlr"
  "$alternate" "$catalogue_runs" "$program" list -- swaymsg -t get_outputs >"$results/sway_list_msg"
  # A scale change each way: qoz-var to the native mode (scale 1), swaymsg to scale 2.
  "$alternate" --a-first "$switch_runs" "$program" set X11-2 1024x768 -- \
    swaymsg output X11-2 scale 2 >"$results/sway_set"
)
kill "$(cat "$desk/sway-watcher.pid")" 2>/dev/null || true
"$here/sway-rig.sh" stop "$desk/sway" >/dev/null

# --- 9. KWin, virtual outputs ---------------------------------------------------------------
log "KWin: list and set"
(
  unset DISPLAY
  "$here/kwin-rig.sh" start "$desk/kwin" 2 >/dev/null
  set -a
  # shellcheck disable=SC1091
  . "$desk/kwin/env"
  set +a
  export QT_QPA_PLATFORM=wayland
  "$alternate" "$catalogue_runs" "$program" list -- kscreen-doctor -o >"$results/kwin_list"
  # A scale change each way: qoz-var to the HiDPI mode (scale 2), kscreen-doctor to scale 1.
  "$alternate" --a-first "$switch_runs" "$program" set Virtual-1 960x540 -- \
    kscreen-doctor output.Virtual-1.scale.1 >"$results/kwin_set"
)
"$here/kwin-rig.sh" stop "$desk/kwin" >/dev/null

# --- 2. menu build on Qt -------------------------------------------------------------------
log "menu build on the Qt menus"
if ! "$menu" --benchmark_format=csv >"$results/menu.raw" 2>"$results/menu.err"; then
  cat "$results/menu.err" >&2
  exit 1
fi
tr -d '"' <"$results/menu.raw" >"$results/menu.csv"

# menu_field NAME_SUFFIX COLUMN: a column of the CSV line whose name ends with NAME_SUFFIX.
menu_field() {
  awk -F, -v name="$1" -v column="$2" \
    'substr($1, length($1) - length(name) + 1) == name { print $column; exit }' "$results/menu.csv"
}
# modes_and_us DISPLAYS MODES: the menu's total mode count and its time per mode.
modes_and_us() { echo "$(($1 * $2)) $(per_mode_us "$1" "$2")"; }
per_mode_us() {
  awk -v s="$(menu_field "BM_BuildStatusMenuGrowth/$1/$2/repeats:15_median" 11)" \
    'BEGIN { printf "%.1f", s * 1e6 }'
}
ms() { awk -v v="$1" 'BEGIN { printf "%.1f ms", v }'; }
mib() { awk -v v="$1" 'BEGIN { printf "%.1f MiB", v / 1024 }'; }
# growth "N T N T ...": the exponent b fitted to time per mode = c * N^b by least squares on the
# logarithms, the exponent that a per-mode time growing as log N gets over the same N, and
# "met" when b is no larger (flat or log n), else "missed".
growth() {
  echo "$@" | awk '{
    for (i = 1; i < NF; i += 2) {
      x = log($i); k++; sx += x; sxx += x * x
      y = log($(i + 1)); sy += y; sxy += x * y
      z = log(log($i)); sz += z; sxz += x * z
    }
    d = k * sxx - sx * sx
    b = (k * sxy - sx * sy) / d; b_log = (k * sxz - sx * sz) / d
    printf "fitted exponent %.2f (log n: %.2f) %s", b, b_log, (b <= b_log ? "met" : "missed")
  }'
}
verdict() { awk -v r="$1" -v t="$2" 'BEGIN { print (r <= t ? "met" : "missed") }'; }

# pair_row FILE TARGET OURS THEIRS: a table row of a qozvar-alternate result; OURS and THEIRS
# say what each side does (line breaks in them become spaces).
pair_row() {
  local r ours=${3//$'\n'/ } theirs=${4//$'\n'/ }
  r=$(value "$1" ratio)
  echo "| $ours | $(ms "$(value "$1" median_a_ms)") | $theirs $(ms "$(value "$1" median_b_ms)") |" \
    "$r | <= $2 $(verdict "$r" "$2") |"
}
# same_menu_startup_row SESSION FILE: start-up against the reference given the same menu; for
# telling how much of the start-up row is the menu's size, so without a target.
# The idle rows of one session: SUFFIX after the memory row's name, SUFFIX after the wake-up
# row's, the idle results' file.
idle_rows() {
  local r w
  r=$(value "$3" rss_ratio)
  echo "| Idle resident memory (VmRSS)$1 | $(mib "$(value "$3" rss_a_kib)") |" \
    "minimal_tray $(mib "$(value "$3" rss_b_kib)") | $r | <= 1.2 $(verdict "$r" 1.2) |"
  w=$(value "$3" wakeups_a)
  echo "| Idle wake-ups in ${idle_seconds} s$2 | $w |" \
    "minimal_tray $(value "$3" wakeups_b) | | 0 $( [ "$w" -eq 0 ] && echo met || echo missed) |"
}

same_menu_startup_row() {
  echo "| Start-up, $1, against the same menu: exec of qoz-var to its full menu |" \
    "$(ms "$(value "$2" median_a_ms)") (registered at $(ms "$(value "$2" registered_a_ms)")) |" \
    "minimal_tray --menu with qoz-var's tree, exec to its full menu" \
    "$(ms "$(value "$2" median_b_ms)") (registered at $(ms "$(value "$2" registered_b_ms)")) |" \
    "$(value "$2" ratio) | |"
}
# menu_open_row SESSION FILE
menu_open_row() {
  pair_row "$2" 1.0 "Menu open as a host does it (AboutToShow(0), GetLayout(0, -1)), $1, both
trays running: our exporter, $(value "$2" nodes_a) nodes" "minimal_tray given the same tree
($(value "$2" nodes_b) nodes), Qt's own dbusmenu export"
}

# --- the table -------------------------------------------------------------------------------
cpu_model=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
echo
echo "Machine: $(nproc) CPUs, ${cpu_model:-unknown CPU}; $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "Rerun: scripts/bench.sh (Release build in build-bench, private Xorg and session bus)"
echo
echo "| Benchmark | Qoz-Var (median) | Reference (median) | Ratio | Target |"
echo "|---|---|---|---|---|"
for outputs in 2 4 8; do
  f=$results/catalogue$outputs
  r=$(value "$f" ratio)
  echo "| Catalogue, $outputs outputs, whole process: screen resources, every output with its" \
    "EDID and connector type, every CRTC | $(ms "$(value "$f" median_a_ms)") | xrandr" \
    "--current: screen resources, every output and CRTC, each CRTC's transform, panning and" \
    "gamma, no EDID" \
    "$(ms "$(value "$f" median_b_ms)") | $r | <= 1.0 $(verdict "$r" 1.0) |"
done
r=$(value "$results/switch" ratio)
echo "| Switch in process, choice to RandR notify: grab, read every output and CRTC, plan," \
  "set | $(ms "$(value "$results/switch" median_ours_ms)") | bare RandR calls (resources," \
  "CRTCs, one SetCrtcConfig, screen size), the limit $(ms "$(value "$results/switch" median_bare_ms)")" \
  "| $r | |"
r=$(value "$results/gnome_switch" ratio)
echo "| Switch on GNOME, request to MonitorsChanged | $(ms "$(value "$results/gnome_switch" median_ours_ms)") |" \
  "gdbus call ApplyMonitorsConfig $(ms "$(value "$results/gnome_switch" median_gdbus_ms)") | $r |" \
  "<= 1.1 $(verdict "$r" 1.1) |"
r=$(value "$results/set" ratio)
echo "| Switch, whole process (exec to exit): qoz-var set DUMMY1 MODE, no tray running (finds" \
  "none on the bus, reads the displays and the recent-modes file, switches, saves) | $(ms "$(value "$results/set" median_a_ms)") |" \
  "xrandr --output DUMMY1 --mode MODE (reads the screen resources, switches)" \
  "$(ms "$(value "$results/set" median_b_ms)") | $r | <= 1.0 $(verdict "$r" 1.0) |"
r=$(value "$results/list" ratio)
echo "| Command line list, whole process, no tray running | $(ms "$(value "$results/list" median_a_ms)") |" \
  "xrandr --current $(ms "$(value "$results/list" median_b_ms)") | $r | <= 1.0 $(verdict "$r" 1.0) |"
r=$(value "$results/startup" ratio)
echo "| Start-up: exec of qoz-var (which execs libexec/qoz-var-tray) to its full menu read over" \
  "D-Bus ($(value "$results/startup" top_level_a) top-level items) |" \
  "$(ms "$(value "$results/startup" median_a_ms)") (item registered at" \
  "$(ms "$(value "$results/startup" registered_a_ms)")) | minimal_tray, exec to its full menu" \
  "($(value "$results/startup" top_level_b) item) $(ms "$(value "$results/startup" median_b_ms)")" \
  "(registered at $(ms "$(value "$results/startup" registered_b_ms)"))" \
  "| $r | <= 1.10 $(verdict "$r" 1.10) |"
same_menu_startup_row "X11" "$results/startup_same_menu"
menu_open_row "X11" "$results/menu_open"
idle_rows "" " (context switches, all threads)" "$results/idle"
build_ms=$(menu_field 8x200/iterations:1/repeats:101_median 3)
echo "| Menu build, 8 displays x 200 modes, Qt | $(ms "$build_ms")," \
  "p95 $(ms "$(menu_field 8x200/iterations:1/repeats:101_p95 3)") | | | < 16 ms (one frame)" \
  "$(awk -v v="$build_ms" 'BEGIN { print (v < 16 ? "met" : "missed") }') |"
echo "| Menu build per mode, 1/2/4/8 displays of 200 modes |" \
  "$(per_mode_us 1 200) / $(per_mode_us 2 200) / $(per_mode_us 4 200) / $(per_mode_us 8 200) us | | |" \
  "flat or log n: $(growth $(modes_and_us 1 200) $(modes_and_us 2 200) $(modes_and_us 4 200) \
    $(modes_and_us 8 200)) |"
echo "| Menu build per mode, 8 displays of 20/63/200/632/2000 modes |" \
  "$(per_mode_us 8 20) / $(per_mode_us 8 63) / $(per_mode_us 8 200) / $(per_mode_us 8 632) /" \
  "$(per_mode_us 8 2000) us | | | flat or log n: $(growth $(modes_and_us 8 20) \
    $(modes_and_us 8 63) $(modes_and_us 8 200) $(modes_and_us 8 632) $(modes_and_us 8 2000)) |"
s=$results/storm
echo "| Rebuild storm, $storm_changes xrandr changes: menu current after the burst |" \
  "$(ms "$(value "$s" current_after_burst_ms)") (burst $(ms "$(value "$s" burst_ms)")) | | | |"
echo "| Rebuild storm: CPU time used | $(ms "$(value "$s" cpu_ms)")" \
  "($(value "$s" cpu_per_change_ms) ms per change) | | | |"
r=$(value "$results/sway_startup" ratio)
echo "| Start-up on sway (Qt's Wayland platform), exec of qoz-var to its full menu read over" \
  "D-Bus | $(ms "$(value "$results/sway_startup" median_a_ms)") (registered at" \
  "$(ms "$(value "$results/sway_startup" registered_a_ms)")) | minimal_tray, exec to its full" \
  "menu $(ms "$(value "$results/sway_startup" median_b_ms)") | $r | <= 1.10 $(verdict "$r" 1.10) |"
same_menu_startup_row "sway" "$results/sway_startup_same_menu"
menu_open_row "sway" "$results/sway_menu_open"
idle_rows ", sway" ", sway" "$results/sway_idle"
pair_row "$results/sway_list_wlr" 2.0 "qoz-var list, sway on Xvfb, whole process: the output
manager's heads and modes, the recent-modes file" "wlr-randr: the output manager's heads and
modes"
pair_row "$results/sway_list_msg" 2.0 "qoz-var list, sway on Xvfb, whole process" \
  "swaymsg -t get_outputs: sway's IPC, JSON"
pair_row "$results/sway_set" 1.5 "qoz-var set X11-2 1024x768, sway on Xvfb: scale 2 to 1 through
the output manager, the recent list and the saved file" "swaymsg output X11-2 scale 2: scale 1
to 2 through sway's IPC"
pair_row "$results/kwin_list" 1.0 "qoz-var list, KWin, whole process: KDE's output devices, the
recent-modes file" "kscreen-doctor -o: KScreen's Wayland back end"
pair_row "$results/kwin_set" 1.0 "qoz-var set Virtual-1 960x540, KWin: scale 1 to 2 through KDE's
output management, the recent list and the saved file" "kscreen-doctor
output.Virtual-1.scale.1: scale 2 to 1"
pair_row "$results/gnome_list" 1.0 "qoz-var list, GNOME (Mutter on Xvfb), whole process:
GetCurrentState, the recent-modes file" "one gdbus call of GetCurrentState"
pair_row "$results/gnome_set" 1.0 "qoz-var set LVDS2 1024x768, GNOME: GetCurrentState,
ApplyMonitorsConfig, the recent list and the saved file" "sh script: gdbus GetCurrentState for
the serial, gdbus ApplyMonitorsConfig of 1280x720"
