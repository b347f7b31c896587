#!/usr/bin/env bash
# Builds the program and every test with AddressSanitizer (LeakSanitizer on) and UBSan in
# build-asan, then runs the tests. Any report fails the run: sanitizer errors abort the test.
# Usage: scripts/sanitize.sh [ctest arguments]   (default: -LE 'e2e|slow')
#   scripts/sanitize.sh -L e2e      the end-to-end tests of the sanitized program
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${QOZVAR_ASAN_BUILD_DIR:-build-asan}
if [ $# -eq 0 ]; then
  set -- -LE 'e2e|slow'
fi

# GCC's flow analysis gives false -Wmaybe-uninitialized and -Wrestrict warnings inside the
# standard library once the sanitizers instrument it; only this build turns them off.
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQOZVAR_SANITIZE=ON \
  -DQOZVAR_BUILD_BENCHMARKS=OFF -DCMAKE_CXX_FLAGS="-Wno-maybe-uninitialized -Wno-restrict" \
  >/dev/null
cmake --build "$build_dir" -j"$(nproc)"

# Full stack unwinding: the system's Qt libraries have no frame pointers, and the leak
# suppressions in scripts/lsan.supp match frames inside them.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:fast_unwind_on_malloc=0
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# A test that fails is run once more, as in scripts/test.sh (which says why).
ctest --test-dir "$build_dir" --output-on-failure -j"$(nproc)" --repeat until-pass:2 "$@"
