#!/usr/bin/env bash
# Sets up, builds and runs every test: the include layering check, the unit and
# program tests under AddressSanitizer + UndefinedBehaviorSanitizer, the same
# tests built as Release (the flags users get from tools/play.sh, so a fault
# that shows only under optimisation is caught), then each fuzz entry point on
# a fixed number of inputs.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

bash tools/setup-deps.sh all
bash tools/check-layers.sh

jobs=${KITE_TEST_JOBS:-$(nproc)}
launch=()
if command -v ccache >/dev/null; then
  launch=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

# run_suite <build folder> [ctest options]: runs its CTest suite (through the
# command ctest_run names, if any), prints the number of tests. It runs inside
# $(...), so everything meant for the reader, a failing suite's log above all,
# goes to standard error.
#
# LeakSanitizer's check at a program's exit stops the program's threads (the
# OpenGL driver's among them) and can break down doing so, rarely, with
# "LeakSanitizer has encountered a fatal error" and no finding. When that is
# the only thing wrong, the failed tests run once more; a leak, any other
# sanitizer report or a failed test case still fails the suite.
#
# Every test program has KITE_TEST_TIMEOUT seconds (default 1800, about three
# times what the slowest, test_campaign_e2e, took on loaded cores under the
# sanitizers, 640 s): one
# that hangs fails the suite instead of holding it up.
ctest_run=()
test_timeout=${KITE_TEST_TIMEOUT:-1800}
run_suite() {
  local log count
  log=$(mktemp)
  if ! "${ctest_run[@]}" ctest --test-dir "$1" --output-on-failure --timeout "$test_timeout" -j "$jobs" "${@:2}" >"$log" 2>&1; then
    cat "$log" >&2
    if ! grep -q "LeakSanitizer has encountered a fatal error" "$log" ||
       grep -qE "ERROR: (AddressSanitizer|LeakSanitizer: detected|ThreadSanitizer)|WARNING: ThreadSanitizer|runtime error:|\[  FAILED  \]|\*\*\*Timeout" "$log"; then
      rm -f "$log"
      exit 1
    fi
    echo "LeakSanitizer broke down at a program's exit: the failed tests run again" >&2
    count=$(sed -n 's/.*tests failed out of \([0-9][0-9]*\).*/\1/p' "$log" | tail -n 1)
    "${ctest_run[@]}" ctest --test-dir "$1" --output-on-failure --timeout "$test_timeout" --rerun-failed >"$log" 2>&1 || { cat "$log" >&2; rm -f "$log"; exit 1; }
    tail -n 3 "$log" >&2
    echo "$count"
    rm -f "$log"
    return
  fi
  tail -n 3 "$log" >&2
  sed -n 's/.*tests failed out of \([0-9][0-9]*\).*/\1/p' "$log" | tail -n 1
  rm -f "$log"
}

# ASan + UBSan. With clang (the default when it is installed) the tests and
# the fuzz entry points share one build: the libraries carry the fuzzers'
# coverage instrumentation, which the tests' programs take without libFuzzer.
# KITE_TEST_COMPILER=gcc builds the tests with gcc and the fuzz entry points
# in a clang build of their own. Line tables are all the sanitizers' reports
# need of the debug information.
have_clang=0
command -v clang++ >/dev/null && have_clang=1
fuzz=0
if [ "${KITE_SKIP_FUZZ:-0}" != 1 ] && [ -d tests/fuzz ] && [ $have_clang = 1 ]; then fuzz=1; fi
compiler=${KITE_TEST_COMPILER:-clang}
[ $have_clang = 1 ] || compiler=gcc
clang_cc=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS_DEBUG="-O1 -gline-tables-only"
          -DCMAKE_C_FLAGS_DEBUG="-O1 -gline-tables-only")
gcc_cc=(-DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DCMAKE_C_FLAGS_DEBUG="-O1 -g1")
if [ "$compiler" = clang ]; then
  build=${KITE_TEST_BUILD:-build/sanitize-clang}
  fbuild=$build
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKITE_SANITIZE=ON -DKITE_TESTS=ON -DKITE_BENCH=OFF \
        -DKITE_FUZZ=$([ $fuzz = 1 ] && echo ON || echo OFF) "${clang_cc[@]}" "${launch[@]}"
else
  build=${KITE_TEST_BUILD:-build/sanitize-gcc}
  fbuild=build/fuzz
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKITE_SANITIZE=ON -DKITE_TESTS=ON -DKITE_BENCH=OFF \
        "${gcc_cc[@]}" "${launch[@]}"
fi
cmake --build "$build" -j "$jobs"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
echo "tests: ASan + UBSan ($compiler)"
total=$(run_suite "$build")

# Release: the folder tools/play.sh builds the game in, so the libraries are
# compiled once for both; the benchmarks are built here, where they belong.
rbuild=${KITE_TEST_RELEASE_BUILD:-build/release}
cmake -S . -B "$rbuild" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKITE_TESTS=ON -DKITE_BENCH=ON "${launch[@]}"
cmake --build "$rbuild" -j "$jobs"
echo "tests: Release"
rtotal=$(run_suite "$rbuild")
total=$(( ${total:-0} + ${rtotal:-0} + 1 )) # + the layering check

# ThreadSanitizer: only the tests whose threads share state (the loading and
# cursor threads with the main loop, the music library's streams with the
# mixing thread that decodes them, the window layer's queue with the threads
# that post to it and wake a wait for messages, the script watch's thread
# with the calls it watches); the rest of the program is one thread. Only the
# libraries those tests link are built.
tbuild=${KITE_TEST_TSAN_BUILD:-build/tsan}
tsan_tests=(test_app_loading test_app_threads test_music_library test_platform test_script)
tsan_cc=("${gcc_cc[@]}")
[ "$compiler" = clang ] && tsan_cc=("${clang_cc[@]}")
cmake -S . -B "$tbuild" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKITE_TSAN=ON "${tsan_cc[@]}" \
      -DKITE_BENCH=OFF -DKITE_GAME=OFF "${launch[@]}"
cmake --build "$tbuild" -j "$jobs" --target "${tsan_tests[@]}"
echo "tests: ThreadSanitizer (thread tests)"
# Kernels with many random address bits give ThreadSanitizer no room: run
# without address randomisation where setarch can turn it off.
if setarch "$(uname -m)" -R true 2>/dev/null; then ctest_run=(setarch "$(uname -m)" -R); fi
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1}
ttotal=$(run_suite "$tbuild" -R "^($(IFS='|'; echo "${tsan_tests[*]}"))\$")
ctest_run=()
total=$(( total + ${ttotal:-0} ))
fuzzed=0

# Fuzz entry points, from the sanitized build, as many at a time as there are
# jobs. Each tries a fixed number of inputs (tests/fuzz/runs.txt, about 20 s
# each on two cores) from a fixed seed, its corpus handed over in name order,
# without the corpus reloads libFuzzer times by the clock and, where setarch
# can turn it off, without address randomisation (compared pointers feed the
# mutations): every machine tries the same inputs, however fast or loaded, so
# a red build always has its cause in the change. KITE_FUZZ_RUNS_PERCENT
# scales the numbers. -timeout turns an input that hangs into a finding;
# timeout is the backstop. Longer hunts from fresh seeds are
# tools/fuzz-hunt.sh's.
fuzz_one() {
  local f=$1 name work corpus runs
  name=$(basename "$f")
  corpus="tests/fuzz/corpus/${name#fuzz_}"
  runs=$(awk -v n="$name" '$1 == n { print $2 }' tests/fuzz/runs.txt)
  if [ -z "$runs" ]; then
    echo "fuzz: $name has no number of inputs in tests/fuzz/runs.txt"
    return 1
  fi
  runs=$(( runs * ${KITE_FUZZ_RUNS_PERCENT:-100} / 100 ))
  [ "$runs" -ge 1 ] || runs=1
  work=$(mktemp -d)
  mkdir "$work/corpus" "$work/tmp"
  # The seed inputs in name order, comma-separated (libFuzzer reads a
  # folder in the order the file system lists it).
  if [ -d "$corpus" ]; then
    find "$PWD/$corpus" -type f -print0 | sort -z | tr '\0' ',' | sed 's/,$//' >"$work/seeds"
  fi
  local seeds=() began=$SECONDS
  [ -s "$work/seeds" ] && seeds=(-seed_inputs=@"$work/seeds")
  # The scratch files of the readers that open their input by name lie in
  # memory where /dev/shm can take them: on a busy disk each input waited.
  local scratch=$work/tmp
  if [ -d /dev/shm ] && [ -w /dev/shm ]; then scratch=$(mktemp -d /dev/shm/kite-fuzz-XXXXXX); fi
  if TMPDIR="$scratch" timeout 900 "${fuzz_run[@]}" "$f" -seed=1 -runs="$runs" "${seeds[@]}" -reload=0 -timeout=10 \
       -rss_limit_mb=2048 -artifact_prefix="$work/" -print_final_stats=0 "$work/corpus" >"$work/log" 2>&1; then
    echo "fuzz: $name, $runs inputs in $((SECONDS - began)) s"
    rm -rf "$work" "$scratch"
  else
    local kept
    kept=$(mktemp -d "${TMPDIR:-/tmp}/kite-fuzz-$name-XXXXXX")
    cp "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-* "$kept"/ 2>/dev/null || true
    tail -n 60 "$work/log"; echo "fuzz: $name found a fault (inputs kept in $kept)"
    rm -rf "$work" "$scratch"
    return 1
  fi
}
if [ $fuzz = 1 ]; then
  if [ "$fbuild" != "$build" ]; then
    cmake -S . -B "$fbuild" -G Ninja -DCMAKE_BUILD_TYPE=Debug "${clang_cc[@]}" \
          -DKITE_FUZZ=ON -DKITE_TESTS=OFF -DKITE_BENCH=OFF -DKITE_GAME=OFF "${launch[@]}"
    cmake --build "$fbuild" -j "$jobs"
  fi
  fuzz_run=()
  if setarch "$(uname -m)" -R true 2>/dev/null; then fuzz_run=(setarch "$(uname -m)" -R); fi
  fuzzers=()
  for f in "$fbuild"/tests/fuzz/fuzz_*; do
    [ -x "$f" ] && fuzzers+=("$f")
  done
  started=$(date +%s)
  running=0 failed=0
  for f in "${fuzzers[@]}"; do
    if [ $running -ge "$jobs" ]; then
      wait -n || failed=1
      running=$((running - 1))
    fi
    fuzz_one "$f" &
    running=$((running + 1))
  done
  while [ $running -gt 0 ]; do
    wait -n || failed=1
    running=$((running - 1))
  done
  echo "fuzz: ${#fuzzers[@]} entry points in $(( $(date +%s) - started )) s with $jobs jobs"
  [ $failed = 0 ] || exit 1
  fuzzed=${#fuzzers[@]}
fi
echo "summary: $(( ${total:-0} + fuzzed )) passed, 0 failed"
