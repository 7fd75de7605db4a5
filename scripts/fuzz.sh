#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UndefinedBehaviorSanitizer on) in
# build-fuzz/ (or $QM_FUZZ_BUILD_DIR) and runs each for $QM_FUZZ_SECONDS seconds (default 60),
# starting from its seed corpus. Fails when any target finds something; the input is kept in the
# build folder and its path printed.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${QM_FUZZ_BUILD_DIR:-$top/build-fuzz}
seconds=${QM_FUZZ_SECONDS:-60}
bash "$top/scripts/setup-debian.sh"

# The libraries get coverage instrumentation too, or libFuzzer would be blind inside them.
CC=clang CXX=clang++ cmake -S "$top" -B "$build" -DQM_FUZZ=ON -DQM_SANITIZE=ON -DQM_TESTS=OFF -DQM_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link \
  -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null

targets=()
for list in "$top"/fuzz/*/CMakeLists.txt; do
  name=$(basename "$(dirname "$list")")
  targets+=("$name")
done
cmake --build "$build" -j"$(nproc)" --target "${targets[@]/#/qm_fuzz_}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# The targets run side by side, each on one core, so the whole run takes about $seconds seconds.
pids=()
for name in "${targets[@]}"; do
  program=$(find "$build" -type f -name "qm_fuzz_$name" -perm -u+x | head -n1)
  work=$build/fuzz-runs/$name
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/findings"
  # Seeds are read from the source tree, new inputs go to the build folder: the tree stays clean.
  args=(-max_total_time="$seconds" -timeout=25 -rss_limit_mb=3072 -print_final_stats=1
        -artifact_prefix="$work/findings/" "$work/corpus")
  [ -d "$top/fuzz/$name/corpus" ] && args+=("$top/fuzz/$name/corpus")
  [ -f "$top/fuzz/$name/dict" ] && args=(-dict="$top/fuzz/$name/dict" "${args[@]}")
  # One libFuzzer flag per line, for targets that need more than the defaults.
  if [ -f "$top/fuzz/$name/options" ]; then
    while read -r flag; do [ -n "$flag" ] && args=("$flag" "${args[@]}"); done <"$top/fuzz/$name/options"
  fi
  echo "== fuzzing $name for ${seconds}s"
  "$program" "${args[@]}" >"$work/log" 2>&1 &
  pids+=($!)
done

failed=()
for i in "${!targets[@]}"; do
  name=${targets[$i]}
  work=$build/fuzz-runs/$name
  if wait "${pids[$i]}"; then
    echo "-- $name: $(grep -E '^stat::number_of_executed_units' "$work/log" | awk '{print $2}') runs, no finding"
  else
    echo "!! $name: finding (log: $work/log)"
    grep -E 'fuzz finding|ERROR: |runtime error|SUMMARY|Test unit written' "$work/log" | head -n 20 || true
    failed+=("$name")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: findings in ${failed[*]}"
  exit 1
fi
echo "fuzz: ${#targets[@]} targets, no finding"
