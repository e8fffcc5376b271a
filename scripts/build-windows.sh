#!/usr/bin/env bash
# Cross-builds the Windows program and its tests into build-windows/ with
# mingw-w64; the third-party libraries are built there once.
# Extra arguments go to the build, e.g. a target: build-windows.sh chain_tests
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/build-windows-deps.sh build-windows
if [ ! -f build-windows/CMakeCache.txt ]; then
  cmake -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64.cmake
fi
cmake --build build-windows --parallel "$(nproc)" ${1:+--target "$@"}
