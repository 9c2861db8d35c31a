#!/usr/bin/env bash
# Sets up the machine, builds Mervolin with its tests and runs them all.
# MV_SANITIZE=1 builds and runs a second configuration with AddressSanitizer and UBSan
# (assertions on, optimised at -O1), where the fuzz targets' seeds and past crash inputs replay
# as tests too. Both configurations compile in unity batches and use ccache when installed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
JOBS="${JOBS:-$(nproc)}"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j "$JOBS"
(cd build/release && ctest --output-on-failure -j "$JOBS")
# The fuzz targets (clang): replay their seeds and past crash inputs, then fuzz each a few
# seconds (MV_FUZZ_SECONDS, default 5; 0 replays only).
BUILD_JOBS="$JOBS" JOBS="$JOBS" bash scripts/fuzz.sh --ci
if [ "${MV_SANITIZE:-0}" = "1" ]; then
  cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMV_SANITIZE=ON -DMV_BUILD_BENCH=OFF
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
fi
