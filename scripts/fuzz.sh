#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ in the instrumented build (build/asan, clang; see
# scripts/configure-asan.sh) and runs them.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]   fuzz each target for SECONDS (default 60)
#   scripts/fuzz.sh --replay [TARGET...]    only replay the seeds and past crash inputs
#   scripts/fuzz.sh --ci [SECONDS]          replay, then fuzz each target SECONDS (default 5)
#
# Every target first replays fuzz/corpus/<name> and fuzz/regressions/<name>; fuzzing then
# starts from the seeds and keeps what it learns in build/fuzz/work/<name> (never in the
# project). A crash leaves its input in build/fuzz/crashes/<name>/; put it into
# fuzz/regressions/<name>/ once it is understood. The exit status is non-zero when a replay
# fails or fuzzing finds a crash. JOBS targets run at a time (default 1).
# MV_FUZZ_SECONDS overrides the fuzzing time of --ci (0: replay only). MV_FUZZ_REPLAYED=1
# says the same build's tests have just replayed every input (scripts/test.sh), so --ci only
# fuzzes.
set -euo pipefail
cd "$(dirname "$0")/.."

MODE=fuzz
SECONDS_PER_TARGET=60
if [ "${1:-}" = "--replay" ]; then
  MODE=replay
  shift
elif [ "${1:-}" = "--ci" ]; then
  MODE=ci
  SECONDS_PER_TARGET=5
  shift
fi
if [[ "${1:-}" =~ ^[0-9]+$ ]]; then
  SECONDS_PER_TARGET=$1
  shift
fi
if [ "$MODE" = ci ]; then SECONDS_PER_TARGET="${MV_FUZZ_SECONDS:-$SECONDS_PER_TARGET}"; fi
JOBS="${JOBS:-1}"

if ! command -v clang++-14 >/dev/null && ! command -v clang++ >/dev/null; then
  echo "fuzz.sh: clang is not installed (scripts/setup.sh installs it)" >&2
  # CI without clang still replays the past crash inputs in the sanitizer build.
  [ "$MODE" = ci ] && exit 0
  exit 1
fi

# The sanitizer tests' build: -O1 with line tables (quick to build, fast enough to fuzz,
# readable stack traces) and assertions on.
bash scripts/configure-asan.sh >/dev/null
cmake --build build/asan -j "${BUILD_JOBS:-$(nproc)}" --target mv_fuzz

if [ $# -gt 0 ]; then
  TARGETS=("$@")
else
  mapfile -t TARGETS < <(ls fuzz/corpus)
fi

# Limits that turn blow-ups into failures: a single allocation over 64 MB, a process over
# 1 GB, an input that runs over 10 seconds.
LIMITS=(-rss_limit_mb=1024 -malloc_limit_mb=64 -timeout=10)
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"

run_target() {
  local name=$1 mode=$2 seconds=$3
  local bin=build/asan/fuzz/$name log=build/fuzz/logs/$name.log
  local replayed=0 bad=0 f
  if [ "$mode" = ci ] && [ "${MV_FUZZ_REPLAYED:-0}" = 1 ]; then
    : # the tests of the same build replayed every input just before
  else
    if ! "$bin" "${LIMITS[@]}" -runs=0 fuzz/corpus/"$name" >"$log" 2>&1; then
      echo "FAIL $name: a seed fails"
      grep -E "check failed|ERROR|runtime error|SUMMARY|Running" "$log" | tail -4 | sed 's/^/    /'
      return 1
    fi
    while IFS= read -r f; do
      replayed=$((replayed + 1))
      if ! "$bin" "${LIMITS[@]}" "$f" >"$log.regression" 2>&1; then
        echo "FAIL $name: past crash input $f"
        grep -E "check failed|ERROR|runtime error" "$log.regression" | head -2 | cut -c1-200 |
          sed 's/^/    /'
        bad=1
      fi
    done < <(find fuzz/regressions/"$name" -type f 2>/dev/null | sort)
  fi
  # CI stops at a failing replay; a longer run fuzzes on and reports it at the end.
  if [ "$bad" != 0 ] && [ "$mode" != fuzz ]; then return 1; fi
  local replay_note="seeds and $replayed past crash inputs replayed"
  [ "$mode" = ci ] && [ "${MV_FUZZ_REPLAYED:-0}" = 1 ] &&
    replay_note="seeds and past crash inputs replayed by the tests"
  if [ "$mode" = replay ] || [ "$seconds" = 0 ]; then
    [ "$bad" = 0 ] || return 1
    echo "ok   $name: $replay_note"
    return 0
  fi
  mkdir -p build/fuzz/work/"$name" build/fuzz/crashes/"$name"
  # CI stops at the first crash; a longer run (a forked worker) goes on past crashes and
  # keeps every one.
  local more=()
  [ "$mode" = fuzz ] && more=(-fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
  # CI fuzzes from a fixed random seed, so that a run can be repeated as it went.
  [ "$mode" = ci ] && more=(-seed=1)
  # Seeds that stay in the shared corpus beside the project: fuzz/shared-seeds/<name> lists
  # folders of ../shared/corpus, one a line (absent folders are left out).
  local seeds=(fuzz/corpus/"$name") dir
  if [ -f fuzz/shared-seeds/"$name" ]; then
    while IFS= read -r dir; do
      [ -n "$dir" ] && [ -d ../shared/corpus/"$dir" ] && seeds+=(../shared/corpus/"$dir")
    done < fuzz/shared-seeds/"$name"
  fi
  local before
  before=$(find build/fuzz/crashes/"$name" -type f | wc -l)
  if ! "$bin" "${LIMITS[@]}" "${more[@]}" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix=build/fuzz/crashes/"$name"/ \
      build/fuzz/work/"$name" "${seeds[@]}" >"$log" 2>&1 ||
    [ "$(find build/fuzz/crashes/"$name" -type f | wc -l)" != "$before" ]; then
    echo "FAIL $name: fuzzing found crashes (inputs in build/fuzz/crashes/$name/, log $log)"
    grep -E "check failed|ERROR|runtime error|SUMMARY|Test unit written" "$log" | sort -u |
      head -8 | cut -c1-200 | sed 's/^/    /'
    return 1
  fi
  local runs
  runs=$(grep -oE '^#[0-9]+' "$log" | tail -1 | tr -d '#')
  if [ "$bad" != 0 ]; then
    echo "FAIL $name: past crash inputs fail; fuzzed ${seconds}s (${runs:-0} runs), no other crash"
    return 1
  fi
  echo "ok   $name: $replay_note, fuzzed ${seconds}s" \
    "(${runs:-0} runs)"
}
mkdir -p build/fuzz/logs
MODE_RUN=$MODE
[ "$MODE" = ci ] && MODE_RUN=ci
failed=0
for t in "${TARGETS[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$JOBS" ]; do wait -n || failed=1; done
  # Each target's report is printed whole when it ends.
  (
    rc=0
    run_target "$t" "$MODE_RUN" "$SECONDS_PER_TARGET" >"build/fuzz/logs/$t.report" 2>&1 || rc=1
    cat "build/fuzz/logs/$t.report"
    exit $rc
  ) &
done
while [ "$(jobs -rp | wc -l)" -gt 0 ]; do wait -n || failed=1; done
if [ "$failed" != 0 ]; then
  echo "fuzz.sh: failures above (logs in build/fuzz/logs/)"
  exit 1
fi
echo "fuzz.sh: all ${#TARGETS[@]} targets passed"
