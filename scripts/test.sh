#!/usr/bin/env bash
# Builds everything and runs every test: the Linux set, then the Windows set
# cross-built and run under Wine. Both sets run even when the first fails.
set -euo pipefail
cd "$(dirname "$0")/.."
status=0
./scripts/build.sh
ctest --test-dir build --output-on-failure --parallel "$(nproc)" --timeout 600 || status=$?
./scripts/test-windows.sh || status=$?
exit "$status"
