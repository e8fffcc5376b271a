#!/usr/bin/env bash
# Builds everything and runs every test: the Linux set, the unit tests and
# fuzzers of the sanitizer tree, then the Windows set cross-built and run
# under Wine. Every set runs even when one before it fails, and a summary of
# what failed closes the output, where a log's tail shows it.
set -euo pipefail
cd "$(dirname "$0")/.."
failed=()

# Names a failed set and the tests ctest recorded as failed in its tree.
note_failure() {
  local set="$1" tree="$2"
  failed+=("$set")
  local log="$tree/Testing/Temporary/LastTestsFailed.log"
  if [ -f "$log" ]; then
    while IFS= read -r line; do failed+=("    $line"); done <"$log"
  fi
  if [ -d "$tree/findings" ]; then
    for finding in "$tree"/findings/*/; do failed+=("    fuzzer finding: $finding"); done
  fi
}

# Failures of an earlier run must not show up in this one's summary.
rm -f build*/Testing/Temporary/LastTestsFailed.log
./scripts/build.sh
ctest --test-dir build --output-on-failure --parallel "$(nproc)" --timeout 600 || note_failure "Linux set" build
./scripts/sanitizers.sh 60 || note_failure "sanitizer set" build-fuzz
./scripts/test-windows.sh || note_failure "Windows set" build-windows

echo "== summary"
if [ "${#failed[@]}" -eq 0 ]; then
  echo "all sets passed"
  exit 0
fi
printf '%s\n' "${failed[@]}"
exit 1
