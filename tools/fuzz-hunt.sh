#!/usr/bin/env bash
# Fuzzing beyond the test script's fixed budget.
#
#   tools/fuzz-hunt.sh [entry point ...]            hunt from fresh seeds
#   tools/fuzz-hunt.sh --measure [entry point ...]  inputs per second as tools/test.sh runs them
#
# Entry points are named as in tests/fuzz (fuzz_xml or xml); none names all.
# Knobs (environment):
#   KITE_FUZZ_SECONDS  how long each entry point runs (hunt 300, measure 20)
#   KITE_FUZZ_JOBS     how many run at a time (3)
#   KITE_FUZZ_BUILD    the clang build with the fuzz entry points
#                      (build/sanitize-clang, configured as tools/test.sh does
#                      and brought up to date here)
#   KITE_FUZZ_MERGE=1  a hunt also adds to the corpus the inputs that reach
#                      code its corpus does not
#
# A hunt starts from the entry point's corpus (tests/fuzz/corpus/<name>) with
# a seed drawn afresh and copies every input that fails (crash, leak, timeout,
# out of memory) into that corpus as <kind>-<sha1>: each is a fault to mend,
# with a unit test, and tools/test.sh tries it on every run from then on.
#
# --measure runs each entry point as tools/test.sh does (seed 1, the corpus in
# name order, no address randomisation) for the time given, and prints the
# inputs it tried per second of processor time and the number of inputs that
# makes 20 s, the budget of tests/fuzz/runs.txt.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

mode=hunt
if [ "${1:-}" = --measure ]; then
  mode=measure
  shift
fi
seconds=${KITE_FUZZ_SECONDS:-$([ $mode = hunt ] && echo 300 || echo 20)}
jobs=${KITE_FUZZ_JOBS:-3}
build=${KITE_FUZZ_BUILD:-build/sanitize-clang}

launch=()
if command -v ccache >/dev/null; then
  launch=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKITE_SANITIZE=ON -DKITE_TESTS=ON -DKITE_BENCH=OFF \
        -DKITE_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_CXX_FLAGS_DEBUG="-O1 -gline-tables-only" -DCMAKE_C_FLAGS_DEBUG="-O1 -gline-tables-only" "${launch[@]}"
fi

names=()
if [ $# -eq 0 ]; then
  for src in tests/fuzz/fuzz_*.cpp; do names+=("$(basename "$src" .cpp)"); done
else
  for n in "$@"; do names+=("fuzz_${n#fuzz_}"); done
fi
cmake --build "$build" -j "$jobs" --target "${names[@]}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
norandom=()
if setarch "$(uname -m)" -R true 2>/dev/null; then norandom=(setarch "$(uname -m)" -R); fi

# Lists an entry point's corpus in name order, comma-separated, into $2.
seed_list() {
  : >"$2"
  [ -d "$1" ] || return 0
  find "$PWD/$1" -type f -print0 | sort -z | tr '\0' ',' | sed 's/,$//' >"$2"
}

hunt_one() {
  local name=$1 corpus work status=0
  corpus=tests/fuzz/corpus/${name#fuzz_}
  work=$(mktemp -d)
  mkdir -p "$work/new" "$work/tmp" "$corpus"
  local seeds=()
  seed_list "$corpus" "$work/seeds"
  [ -s "$work/seeds" ] && seeds=(-seed_inputs=@"$work/seeds")
  TMPDIR="$work/tmp" timeout $((seconds + 300)) "$build/tests/fuzz/$name" -seed=0 -max_total_time="$seconds" \
      "${seeds[@]}" -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$work/" -print_final_stats=1 \
      "$work/new" >"$work/log" 2>&1 || status=$?
  local found=0 f kind
  for f in "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*; do
    [ -f "$f" ] || continue
    kind=$(basename "$f")
    kind=${kind%%-*}
    cp "$f" "$corpus/$kind-$(sha1sum "$f" | cut -c1-40)"
    found=$((found + 1))
  done
  if [ "${KITE_FUZZ_MERGE:-0}" = 1 ] && [ -n "$(ls -A "$work/new")" ]; then
    TMPDIR="$work/tmp" "$build/tests/fuzz/$name" -merge=1 "$corpus" "$work/new" >>"$work/log" 2>&1 || true
  fi
  local tried
  tried=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -n 1)
  if [ $found -gt 0 ] || [ $status -ne 0 ]; then
    grep -E "ERROR|runtime error|SUMMARY|deadly|Test unit written" "$work/log" | head -n 20
    echo "$name: $found failing inputs added to $corpus (log $work/log)"
    return 1
  fi
  echo "$name: ${tried:-?} inputs in ${seconds}s, nothing found"
  rm -rf "$work"
}

measure_one() {
  local name=$1 work cpu tried
  work=$(mktemp -d)
  mkdir -p "$work/new" "$work/tmp"
  local seeds=()
  seed_list "tests/fuzz/corpus/${name#fuzz_}" "$work/seeds"
  [ -s "$work/seeds" ] && seeds=(-seed_inputs=@"$work/seeds")
  # The processor time of the entry point's process alone, from bash's times.
  cpu=$( (TMPDIR="$work/tmp" "${norandom[@]}" "$build/tests/fuzz/$name" -seed=1 -max_total_time="$seconds" \
            "${seeds[@]}" -reload=0 -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$work/" \
            -print_final_stats=1 "$work/new" >"$work/log" 2>&1 || true
          times) | tail -n 1 | awk '{ split($1, u, "m"); split($2, s, "m"); print u[1] * 60 + u[2] + s[1] * 60 + s[2] }')
  tried=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -n 1)
  if [ -n "$(ls -A "$work/tmp")" ]; then echo "$name left files in its temporary folder: $(ls "$work/tmp")"; fi
  awk -v n="$name" -v t="${tried:-0}" -v c="$cpu" \
      'BEGIN { r = c > 0 ? t / c : 0; printf "%-22s %8d inputs %7.1f s cpu %9.1f/s  20 s: %d\n", n, t, c, r, r * 20 }'
  rm -rf "$work"
}

running=0 failed=0
for name in "${names[@]}"; do
  if [ $running -ge "$jobs" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
  if [ $mode = hunt ]; then hunt_one "$name" & else measure_one "$name" & fi
  running=$((running + 1))
done
while [ $running -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
exit $failed
