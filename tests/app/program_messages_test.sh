#!/usr/bin/env bash
# What qoz-var says when it cannot run: one line on standard error naming what is missing,
# exit status 1. Runs against private Xvfb servers (one without RandR) in a scratch folder.
# Usage: program_messages_test.sh PATH-TO-QOZ-VAR
set -uo pipefail
program=$1
scratch=$(mktemp -d "${TMPDIR:-/tmp}/qozvar-messages-XXXXXX")
servers=()
cleanup() {
  for pid in "${servers[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  rm -rf "$scratch"
}
trap cleanup EXIT
failed=0

# Starts Xvfb with the given options; sets `display` to ":N".
start_xvfb() {
  local fifo="$scratch/displayfd.$RANDOM"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -nolisten tcp "$@" 3>"$fifo" 2>>"$scratch/xvfb.log" &
  servers+=($!)
  read -r -t 10 number <"$fifo" || { echo "Xvfb did not start" >&2; exit 1; }
  display=":$number"
}

# expect WHAT PATTERN VAR=VALUE...: the program, run with exactly these variables (and a
# scratch HOME), ends with status 1 and prints one line matching PATTERN. $run is the program
# and its arguments (the program alone unless a case sets it).
run=("$program")
expect() {
  local what=$1 pattern=$2
  shift 2
  local output status
  # The sanitizers' settings pass through, so a sanitized build reads its suppressions.
  local keep=()
  for name in ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS; do
    [ -n "${!name:-}" ] && keep+=("$name=${!name}")
  done
  output=$(env -i HOME="$scratch/home" PATH="$PATH" "${keep[@]}" "$@" timeout 10 "${run[@]}" 2>&1)
  status=$?
  if [ "$status" -ne 1 ] || [ "$(printf '%s\n' "$output" | wc -l)" -ne 1 ] ||
      ! printf '%s' "$output" | grep -Eq "$pattern"; then
    echo "FAILED: $what: status $status, output:" >&2
    printf '%s\n' "$output" >&2
    failed=1
  else
    echo "ok: $what: $output"
  fi
}

mkdir -p "$scratch/home" "$scratch/runtime"
chmod 700 "$scratch/runtime"
start_xvfb -extension RANDR
expect "an X server without RandR" "no RandR" DISPLAY="$display"
expect "no X server" "cannot open the X display \":9999\"" DISPLAY=:9999
expect "DISPLAY unset" "DISPLAY is not set"
start_xvfb
# An X session in which the user asks Qt for Wayland: no compositor answers at wayland-0.
expect "Wayland asked for, no compositor" \
  "asks for Wayland, but no Wayland compositor answers at .*/runtime/wayland-0" \
  DISPLAY="$display" QT_QPA_PLATFORM=wayland XDG_RUNTIME_DIR="$scratch/runtime"
# A platform whose plugin is not installed (as Wayland's is not without qt6-wayland): Qt would
# abort.
expect "Qt's platform plugin missing" "Qt's platform plugin \"frob\" is not installed" \
  DISPLAY="$display" QT_QPA_PLATFORM=frob XDG_RUNTIME_DIR="$scratch/runtime"

# bin/qoz-var alone, without the tray program and the command module beside it; then with the
# module but still no tray.
mkdir -p "$scratch/prefix/bin" "$scratch/prefix/lib/qoz-var"
cp "$program" "$scratch/prefix/bin/qoz-var"
run=("$scratch/prefix/bin/qoz-var")
expect "no tray program, no module" "cannot start .*/libexec/qoz-var-tray: No such file" \
  DISPLAY="$display"
run=("$scratch/prefix/bin/qoz-var" list)
expect "no command module" "cannot load .*/lib/qoz-var/commands.so" DISPLAY="$display"
program_folder=$(dirname "$program")
ln -s "$program_folder/../lib/qoz-var/commands.so" "$scratch/prefix/lib/qoz-var/commands.so"
run=("$scratch/prefix/bin/qoz-var")
expect "no tray program, in the command's language" \
  "libexec/qoz-var-tray kann nicht gestartet werden: " DISPLAY="$display" LANGUAGE=de
exit "$failed"
