#!/usr/bin/env bash
# The test command: installs what is missing, builds, and runs every test (the logic's unit
# tests, the x11 tests against a private Xorg, the end-to-end tests of the installed program).
# Usage: scripts/test.sh [extra ctest arguments]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh test

build_dir=${QOZVAR_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build_dir" -j"$(nproc)"
# A test that fails is run once more: the desktop tests drive real servers and panels on a
# machine that runs them all at once, where a server or panel can be slow to start or to
# answer. A fault that repeats still fails the run, and the first failure's output stays in the
# log.
log=$(mktemp "${TMPDIR:-/tmp}/qoz-var-test.XXXXXX.log")
trap 'rm -f "$log"' EXIT
status=0
ctest --test-dir "$build_dir" --output-on-failure -j"$(nproc)" --repeat until-pass:2 "$@" |
  tee "$log" || status=$?

# CTest lists the skipped tests without their reasons; the usual one is a user who is not root.
skipped=$(sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (Skipped)$/\1/p' "$log")
if [ -n "$skipped" ]; then
  echo "== $(wc -l <<<"$skipped") tests skipped:"
  sed 's/^/  /' <<<"$skipped"
  if [ "$(id -u)" -ne 0 ]; then
    echo "Not being root skips the tests that make device nodes or mount a tmpfs:" \
      "run scripts/test.sh as root to run them too."
  fi
fi
exit "$status"
