#!/usr/bin/env bash
# Sets up the machine, builds Mervolin and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j "$(nproc)"
if [ -x build/release/app/mervolin ]; then
  exec build/release/app/mervolin "$@"
else
  echo "Mervolin has no program window yet; the libraries and tests are built in build/release." >&2
fi
