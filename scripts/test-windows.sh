#!/usr/bin/env bash
# Builds the Windows test set and runs it under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build-windows.sh
ctest --test-dir build-windows --output-on-failure --parallel "$(nproc)" --timeout 600
