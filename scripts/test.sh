#!/usr/bin/env bash
# The test command: installs what is missing, builds, and runs every test (the logic's unit
# tests, the x11 tests against a private Xorg, the end-to-end tests of the installed program).
# Usage: scripts/test.sh [extra ctest arguments]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

build_dir=${QOZVAR_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build_dir" -j"$(nproc)"
# A test that fails is run once more: the desktop tests drive real servers and panels on a
# machine that runs them all at once, where a server or panel can be slow to start or to
# answer. A fault that repeats still fails the run, and the first failure's output stays in the
# log.
ctest --test-dir "$build_dir" --output-on-failure -j"$(nproc)" --repeat until-pass:2 "$@"
