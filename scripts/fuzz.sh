#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UBSan on) and runs each one for
# a bounded time, starting from the seed corpus in fuzz/corpus/<target>/. Inputs found on the
# way go to build-fuzz/corpus/<target>/ (kept between runs), crashes to build-fuzz/crashes/.
# Usage: scripts/fuzz.sh [seconds-per-target] [target ...]   (default 60 s, every target)
# A longer run: scripts/fuzz.sh 3600, or one target: scripts/fuzz.sh 600 prefs_round_trip_fuzzer
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
build_dir=${QOZVAR_FUZZ_BUILD_DIR:-build-fuzz}

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for dir in fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi

CC=clang CXX=clang++ cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQOZVAR_FUZZ=ON -DQOZVAR_WITH_QT=OFF -DQOZVAR_WITH_X11=OFF \
  -DQOZVAR_BUILD_TESTS=OFF -DQOZVAR_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build_dir" --target "${targets[@]}"

mkdir -p "$build_dir/crashes"
failed=0
summary=()
for target in "${targets[@]}"; do
  corpus="$build_dir/corpus/$target"
  log="$build_dir/$target.log"
  mkdir -p "$corpus"
  status=ok
  # The first corpus folder receives new inputs; the seeds in the tree stay as they are.
  if ! "$build_dir/fuzz/$target" "$corpus" "fuzz/corpus/$target" \
      -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$build_dir/crashes/$target-" >"$log" 2>&1; then
    status=FAILED
    failed=1
    tail -n 40 "$log" >&2
  fi
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  summary+=("$(printf '%-28s %12s executions in %ss  %s' "$target" "${executions:-?}" \
    "$seconds" "$status")")
done

printf '%s\n' "${summary[@]}"
exit "$failed"
