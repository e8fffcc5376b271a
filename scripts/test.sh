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
# Many Linux tests time real audio servers on a machine shared with the rest
# of the run; a test that fails runs once more, alone, and if it then passes
# it is still named in the summary.
run_linux_set() {
  ctest --test-dir build --output-on-failure --parallel "$(nproc)" --timeout 600 && return 0
  local log=build/Testing/Temporary/LastTestsFailed.log first
  first="$(cat "$log" 2>/dev/null || true)"
  echo "== Linux set: the failed tests once more, one at a time"
  local status=0
  # A rerun that passes leaves the list of failed tests as it was.
  ctest --test-dir build --rerun-failed --output-on-failure --timeout 600 || status=$?
  [ "$status" -eq 0 ] && rm -f "$log"
  while IFS= read -r line; do
    if [ -n "$line" ] && ! grep -qxF "$line" "$log" 2>/dev/null; then retried+=("    $line"); fi
  done <<<"$first"
  return "$status"
}

./scripts/build.sh
retried=()
run_linux_set || note_failure "Linux set" build
./scripts/sanitizers.sh 60 || note_failure "sanitizer set" build-fuzz
./scripts/test-windows.sh || note_failure "Windows set" build-windows

echo "== summary"
if [ "${#retried[@]}" -gt 0 ]; then
  echo "Linux tests that failed once and passed when run again:"
  printf '%s\n' "${retried[@]}"
fi
if [ "${#failed[@]}" -eq 0 ]; then
  echo "all sets passed"
  exit 0
fi
printf '%s\n' "${failed[@]}"
exit 1
