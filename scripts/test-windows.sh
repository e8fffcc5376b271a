#!/usr/bin/env bash
# Builds the Windows test set and runs it under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build-windows.sh
# A failed test runs once more: under Wine a test program now and then ends
# at once without printing anything (once in about 2,500 runs here, in a test
# of pure computation that passed when run again). The same code runs
# natively in the Linux set too.
ctest --test-dir build-windows --output-on-failure --parallel "$(nproc)" --timeout 600 --repeat until-pass:2
