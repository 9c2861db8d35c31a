#!/usr/bin/env bash
# Sets up the machine, builds Mervolin with its tests and runs them all, in two builds:
# - build/release: the user journeys, the Xvfb scenarios, the converter's checks and one run of
#   every benchmark; without MV_SANITIZE=1 every unit test too;
# - build/asan, the instrumented build (scripts/configure-asan.sh: clang, AddressSanitizer
#   and UBSan, assertions on, optimised at -O1): with MV_SANITIZE=1 every unit test, where the
#   fuzz targets' seeds and past crash inputs replay as tests too; then each fuzz target,
#   built in the same tree from the same libraries, fuzzes a few seconds (MV_FUZZ_SECONDS,
#   default 5; 0 replays only).
# The unit tests are compiled and run once, in the instrumented build, when it is made: a
# second copy in the release build would double the time spent compiling them.
# Both builds compile in unity batches, the test programs with precompiled headers, and use
# ccache when installed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
JOBS="${JOBS:-$(nproc)}"
UNIT_TESTS=ON
[ "${MV_SANITIZE:-0}" = "1" ] && UNIT_TESTS=OFF
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DMV_UNIT_TESTS="$UNIT_TESTS"
cmake --build build/release -j "$JOBS"
(cd build/release && ctest --output-on-failure -j "$JOBS")
if [ "${MV_SANITIZE:-0}" = "1" ]; then
  # The language data (word lists expanded and compiled) is the release build's, copied.
  bash scripts/configure-asan.sh -DMV_DATA_FROM="$PWD/build/release"
  cmake --build build/asan -j "$JOBS"
  # LeakSanitizer's own tracer now and then crashes while it stops the threads at exit, after a
  # test program passed every test ("LeakSanitizer has encountered a fatal error", no leak
  # report). Only when that is all that failed do the failed programs run once more.
  if ! (cd build/asan && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j "$JOBS" \
          2>&1 | tee ctest-output.log; exit "${PIPESTATUS[0]}"); then
    if grep -q "LeakSanitizer has encountered a fatal error" build/asan/ctest-output.log &&
       ! grep -q -e "\[  FAILED  \]" -e "ERROR: AddressSanitizer" -e "ERROR: LeakSanitizer" \
         -e "runtime error:" build/asan/ctest-output.log; then
      echo "LeakSanitizer's tracer crashed at exit: running the failed test programs once more"
      (cd build/asan && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure --rerun-failed)
    else
      exit 1
    fi
  fi
  # The tests above replayed every fuzz input; fuzzing follows.
  MV_FUZZ_REPLAYED=1 BUILD_JOBS="$JOBS" JOBS="$JOBS" bash scripts/fuzz.sh --ci
else
  # Without the sanitizer tests, the fuzz targets are built alone and replay their inputs
  # before fuzzing.
  BUILD_JOBS="$JOBS" JOBS="$JOBS" bash scripts/fuzz.sh --ci
fi
