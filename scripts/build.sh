#!/usr/bin/env bash
# Installs what is missing, then configures and builds the one build tree.
# Extra arguments go to the build, e.g. a target: build.sh deb_package
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build build --parallel "$(nproc)" ${1:+--target "$@"}
