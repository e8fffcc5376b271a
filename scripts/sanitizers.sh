#!/usr/bin/env bash
# The sanitizer tree (build-fuzz, clang, everything under AddressSanitizer and
# UndefinedBehaviorSanitizer): first the unit tests of the parts that read
# files and texts from outside, then each libFuzzer program for a bounded time
# from its seed corpus in fuzz/corpus. Fails on any error or finding; a
# fuzzer's input that found something is kept in build-fuzz/findings.
# Usage: scripts/sanitizers.sh [seconds per fuzzer, default 30]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
root="$(pwd)"
test_programs=(chain_tests app_tests state_tests studio_tests calibration_tests i18n_tests)

# -O1 and line tables only: sanitizer reports keep their lines, and the tree
# builds in a good part less time than with full optimisation and debug data.
if [ ! -f build-fuzz/CMakeCache.txt ]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVMP_FUZZ=ON \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG"
fi
cmake --build build-fuzz --target vmp_fuzzers "${test_programs[@]}" --parallel "$(nproc)"

status=0
labels="^($(IFS='|'; echo "${test_programs[*]}"))\$"
echo "== unit tests under AddressSanitizer and UndefinedBehaviorSanitizer"
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" LSAN_OPTIONS="suppressions=$root/tests/lsan.supp" \
UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
  ctest --test-dir build-fuzz -L "$labels" --output-on-failure --parallel "$(nproc)" --timeout 600 || status=1

findings="$root/build-fuzz/findings"
rm -rf "$findings"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for fuzzer in build-fuzz/fuzzers/*Fuzzer; do
  name="$(basename "$fuzzer")"
  run="$work/$name"
  # A copy of the seeds, so new inputs never land in the repository; a home,
  # data folders and an audio server address of the run's own.
  mkdir -p "$run/corpus" "$run/tmp" "$run/home"
  cp -r "fuzz/corpus/$name/." "$run/corpus/"
  echo "== $name (${seconds} s)"
  if (cd "$run" && env TMPDIR="$run/tmp" HOME="$run/home" XDG_CONFIG_HOME="$run/home/.config" \
        XDG_DATA_HOME="$run/home/.local/share" PULSE_SERVER="unix:$run/no-server" JACK_NO_START_SERVER=1 \
        "$root/$fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=20 -print_final_stats=1 \
        -artifact_prefix="$run/" corpus >"$run/log" 2>&1); then
    grep -E '^stat::number_of_executed_units|^Done' "$run/log" | tr '\n' ' '
    echo
  else
    status=1
    mkdir -p "$findings/$name"
    cp "$run"/crash-* "$run"/leak-* "$run"/timeout-* "$run"/oom-* "$findings/$name/" 2>/dev/null || true
    cp "$run/log" "$findings/$name/log"
    grep -E 'ERROR|SUMMARY|runtime error' "$run/log" | head -5 || true
    echo "$name FAILED: inputs and log in $findings/$name"
  fi
done
exit "$status"
