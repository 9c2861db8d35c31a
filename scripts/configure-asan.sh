#!/usr/bin/env bash
# Configures build/asan, the one instrumented build: AddressSanitizer and UBSan, assertions
# on, libraries at -O1 with line tables. With clang (scripts/setup.sh installs clang-14) the
# same libraries also carry fuzzing coverage, and the build holds both the sanitizer tests and
# the libFuzzer targets of fuzz/ (MV_FUZZ); with g++ alone it holds the tests, and the fuzz
# targets' inputs replay through a plain driver. Extra arguments go to cmake.
set -euo pipefail
cd "$(dirname "$0")/.."

CXX_CLANG="$(command -v clang++-14 || command -v clang++ || true)"
CC_CLANG="$(command -v clang-14 || command -v clang || true)"
args=()
if [ -n "$CXX_CLANG" ] && [ -n "$CC_CLANG" ]; then
  cxx="$CXX_CLANG"
  args=(-DCMAKE_C_COMPILER="$CC_CLANG" -DCMAKE_CXX_COMPILER="$CXX_CLANG" -DMV_FUZZ=ON)
  # The LLVM linker links the sanitized programs in under half the time of the default one.
  LLD="$(command -v ld.lld-14 || command -v ld.lld || true)"
  if [ -n "$LLD" ]; then
    args+=(-DCMAKE_EXE_LINKER_FLAGS="--ld-path=$LLD")
  else
    args+=(-DCMAKE_EXE_LINKER_FLAGS="")
  fi
else
  echo "configure-asan.sh: clang is not installed (scripts/setup.sh installs it):" \
    "the sanitizer tests build with g++, without the fuzz targets" >&2
  cxx="$(command -v c++ || command -v g++)"
  args=(-DCMAKE_C_COMPILER="$(command -v cc || command -v gcc)" -DCMAKE_CXX_COMPILER="$cxx"
        -DMV_FUZZ=OFF -DCMAKE_EXE_LINKER_FLAGS="")
fi
# A tree made with another compiler starts afresh (cmake would drop the options given here).
if [ -f build/asan/CMakeCache.txt ] &&
   ! grep -qx "CMAKE_CXX_COMPILER:[A-Z]*=$cxx" build/asan/CMakeCache.txt; then
  rm -rf build/asan/CMakeCache.txt build/asan/CMakeFiles
fi
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMV_SANITIZE=ON \
  "${args[@]}" "$@"
