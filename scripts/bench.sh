#!/usr/bin/env bash
# Sets up the machine, makes the optimised build (build/release, as scripts/run.sh does) with
# its benchmarks and runs them, printing their timings:
#
#   scripts/bench.sh [FILTER]   every benchmark program, or those whose name holds FILTER
#                               (e.g. "load" runs bench_loadbench)
#
# The test command (scripts/test.sh) runs each benchmark once in the instrumented build, to see
# that it still starts and passes its own checks; timings come only from here. Settings and
# folders go to a private home under build/release/bench. MV_BENCH_FULL asks the benchmarks
# that have them for their larger sizes (the hostile inputs at the sizes of their report).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DMV_BUILD_BENCH=ON
mapfile -t PROGRAMS < <(cd build/release && ninja -t targets all |
  sed -n 's/^\(bench_[a-z0-9]*\): phony$/\1/p' | sort | grep -F -- "${1:-bench_}")
if [ "${#PROGRAMS[@]}" = 0 ]; then
  echo "bench.sh: no benchmark matches ${1:-}" >&2
  exit 1
fi
cmake --build build/release -j "$(nproc)" --target "${PROGRAMS[@]}" mv_hyphdata mv_spelldata
HOME_DIR="$PWD/build/release/bench/home"
mkdir -p "$HOME_DIR"
for p in "${PROGRAMS[@]}"; do
  echo "== $p"
  env QT_QPA_PLATFORM=offscreen MV_BENCH_FULL=1 HOME="$HOME_DIR" XDG_CONFIG_HOME="$HOME_DIR/config" \
    XDG_DATA_HOME="$HOME_DIR/data" XDG_CACHE_HOME="$HOME_DIR/cache" \
    "build/release/bench/$p"
done
