#!/usr/bin/env bash
# Runs a Windows program under Wine, headless, in a throw-away prefix.
# Usage: wine-run.sh PREFIX-DIR PROGRAM.exe [ARGS...]
set -euo pipefail
prefix=$1
shift

# Wine's own errors only for crashes and DLLs that fail to load: a test that
# dies before it prints anything then still says why.
export WINEPREFIX="$prefix" WINEARCH=win64 WINEDEBUG=-all,err+seh,err+module
# No Mono or Gecko download prompts, no debugger waiting on a crashed test,
# no window system: the tests are console programs.
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=;winedbg.exe="
unset DISPLAY WAYLAND_DISPLAY
# The prefix's own home: ALSA's null device there gives Wine a default
# endpoint, and nothing in the user's home is read or written.
export HOME="$prefix/home"
# Only ALSA: an audio server the Linux tests start must not become Wine's device.
export PULSE_SERVER=unix:/nonexistent

wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
wineserver=/usr/lib/wine/wineserver
[ -x "$wineserver" ] || wineserver=$(command -v wineserver)

if [ ! -f "$prefix/.headless" ]; then
  mkdir -p "$prefix/home"
  # Tests start in parallel: one of them creates the prefix, the others wait.
  exec 9>"$prefix.lock"
  flock 9
  if [ ! -f "$prefix/.headless" ]; then
    printf 'pcm.!default { type null }\n' >"$prefix/home/.asoundrc"
    "$wine" wineboot -i >/dev/null 2>&1
    "$wine" reg add 'HKCU\Software\Wine\Drivers' /v Audio /d alsa /f >/dev/null 2>&1
    # Wine's null display: hidden windows and their message queues (the
    # framework's timers and messages) work without an X server.
    "$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
    "$wineserver" -w
    touch "$prefix/.headless"
  fi
  flock -u 9
  exec 9>&-
fi
# A server that lingers between tests (one that is just shutting down when the
# next test connects resets that test's connection), and Wine's own services
# started apart from the program: whatever holds the program's output open
# after it ends makes a test runner wait for it.
exec 9>"$prefix.lock"
flock 9
if "$wineserver" -p30 </dev/null >/dev/null 2>&1; then
  "$wine" wineboot </dev/null >/dev/null 2>&1
fi
flock -u 9
exec 9>&-
exec "$wine" "$@"
