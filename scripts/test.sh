#!/usr/bin/env bash
# Builds everything and runs every test: the Linux set, the unit tests and
# fuzzers of the sanitizer tree, then the Windows set cross-built and run
# under Wine. Every set runs even when one before it fails.
set -euo pipefail
cd "$(dirname "$0")/.."
status=0
./scripts/build.sh
ctest --test-dir build --output-on-failure --parallel "$(nproc)" --timeout 600 || status=$?
./scripts/sanitizers.sh 60 || status=$?
./scripts/test-windows.sh || status=$?
exit "$status"
