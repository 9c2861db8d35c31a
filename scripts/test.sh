#!/usr/bin/env bash
# Sets up the machine, builds Mervolin with its tests and runs them all.
#
# MV_SANITIZE=1 (the README's command, and CI's): one build, build/asan, the instrumented build
# (scripts/configure-asan.sh: clang, AddressSanitizer and UBSan, assertions on, optimised at
# -O1), runs everything: every unit test, the user journeys and the Xvfb scenarios (label
# e2e), the converter's checks, one run of every benchmark (label bench) and the replay of the
# fuzz targets' seeds and past crash inputs; then each fuzz target, built in the same tree
# from the same libraries, fuzzes a few seconds (MV_FUZZ_SECONDS, default 5; 0 replays only).
# The optimised build is made by scripts/run.sh and scripts/bench.sh (the benchmarks' timings);
# compiling the program a second time here would double the time spent compiling.
#
# Without MV_SANITIZE=1: build/release runs the same tests (without the fuzz replay), and the
# fuzz targets, built in build/asan, replay their inputs and fuzz.
#
# Every build compiles in unity batches, the test programs with precompiled headers, and uses
# ccache when installed.
set -euo pipefail
cd "$(dirname "$0")/.."
# Built code the program never reaches (a hook nobody overrides, a function only tests call)
# fails the run at once, in three seconds, before anything is built: what is built is wired
# the day it appears, or named with its reason in tests/unwired-allowed.txt.
if [ -x ../shared/tools/unwired ]; then
  ../shared/tools/unwired --allow tests/unwired-allowed.txt --quiet . ||
    { echo "unwired: code the program never reaches (listed above)"; exit 1; }
else
  echo "../shared/tools/unwired is absent: the check for unreached code is skipped"
fi
bash scripts/setup.sh
JOBS="${JOBS:-$(nproc)}"
if [ "${MV_SANITIZE:-0}" = "1" ]; then
  bash scripts/configure-asan.sh
  cmake --build build/asan -j "$JOBS"
  # LeakSanitizer's own tracer now and then crashes while it stops the threads at exit, after a
  # test program passed every test ("LeakSanitizer has encountered a fatal error", no leak
  # report). Only when that is all that failed do the failed programs run once more.
  if ! (cd build/asan && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j "$JOBS" \
          2>&1 | tee ctest-output.log; exit "${PIPESTATUS[0]}"); then
    if grep -q "LeakSanitizer has encountered a fatal error" build/asan/ctest-output.log &&
       ! grep -q -e "\[  FAILED  \]" -e "ERROR: AddressSanitizer" -e "ERROR: LeakSanitizer" \
         -e "runtime error:" -e "^FAIL" build/asan/ctest-output.log; then
      echo "LeakSanitizer's tracer crashed at exit: running the failed test programs once more"
      (cd build/asan && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure --rerun-failed)
    else
      exit 1
    fi
  fi
  # The tests above replayed every fuzz input; fuzzing follows.
  MV_FUZZ_REPLAYED=1 BUILD_JOBS="$JOBS" JOBS="$JOBS" bash scripts/fuzz.sh --ci
else
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
  cmake --build build/release -j "$JOBS"
  (cd build/release && ctest --output-on-failure -j "$JOBS")
  # Without the sanitizer tests, the fuzz targets are built alone and replay their inputs
  # before fuzzing.
  BUILD_JOBS="$JOBS" JOBS="$JOBS" bash scripts/fuzz.sh --ci
fi
