#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into ${SAN_BUILD_DIR:-build-san}
# (the sanitizer build of scripts/test.sh) and runs each for SECONDS (default 60) on a copy of its kept corpus, at
# the lowest priority, at most JOBS (default 2) at once. A finding stops that
# target and is left in build-san/findings/<target>/; keep it as a case in
# fuzz/corpus/<target>/ once the reader is mended.
# Usage: scripts/fuzz.sh [SECONDS] [target…]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
dir=${SAN_BUILD_DIR:-build-san}
jobs=${JOBS:-2}
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S . -B "$dir" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=None -DKELVORA_SANITIZE=ON \
  -DKELVORA_FUZZ=ON "${launcher[@]}" >/dev/null
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in fuzz/fuzz_*.cpp; do n=$(basename "$f" .cpp); targets+=("${n#fuzz_}"); done
fi
cmake --build "$dir" -j2 --target "${targets[@]/#/fuzz_}"

run_one() {
  local t=$1 work="$dir/corpus/$1" found="$dir/findings/$1"
  mkdir -p "$work" "$found"
  cp -n fuzz/corpus/"$t"/* "$work"/ 2>/dev/null || true
  # New inputs go to the scratch copy; the kept corpus stays small.
  if nice -n 19 "$dir/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -artifact_prefix="$found/" -print_final_stats=1 "$work" >"$dir/fuzz_$t.log" 2>&1; then
    echo "fuzz_$t: $(grep -E 'stat::number_of_executed_units' "$dir/fuzz_$t.log" | awk '{print $2}') runs in ${seconds}s, nothing found"
  else
    echo "fuzz_$t: FINDING, see $dir/fuzz_$t.log and $found/"
    return 1
  fi
}

status=0
running=0
pids=()
for t in "${targets[@]}"; do
  run_one "$t" &
  pids+=($!)
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait "${pids[0]}" || status=1
    pids=("${pids[@]:1}")
    running=$((running - 1))
  fi
done
for p in "${pids[@]}"; do wait "$p" || status=1; done
exit $status
