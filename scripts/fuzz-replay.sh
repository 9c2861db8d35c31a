#!/usr/bin/env bash
# Replays inputs through a libFuzzer program: every file named, and every file in the folders
# named (absent ones are left out), runs once, whole and in name order. Used by the tests of
# the instrumented build.
#
#   scripts/fuzz-replay.sh PROGRAM FILE-OR-FOLDER...
#
# Limits as the replay driver of other builds: an input over 60 seconds or a process over
# 1 GB fails.
set -euo pipefail
bin=$1
shift
files=()
for arg in "$@"; do
  if [ -d "$arg" ]; then
    while IFS= read -r -d '' f; do files+=("$f"); done < <(find "$arg" -type f -print0 | sort -z)
  elif [ -f "$arg" ]; then
    files+=("$arg")
  fi
done
if [ ${#files[@]} -eq 0 ]; then
  echo "fuzz-replay: no inputs"
  exit 0
fi
echo "fuzz-replay: ${#files[@]} inputs"
# Named files run one by one, never as a corpus (which would cut long inputs to a length).
exec "$bin" -timeout=60 -rss_limit_mb=1024 "${files[@]}"
