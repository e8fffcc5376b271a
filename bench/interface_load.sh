#!/usr/bin/env bash
# The interface's cost: process CPU and resident memory of the program with
# its window open on the dashboard (refreshing at 24 Hz, fed by a simulated
# microphone) on a display server of its own, and the time of the screenshot
# mode for every page.
# Usage: bench/interface_load.sh [SECONDS]   (default 20)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=$root/build/bin/velmora
seconds=${1:-20}
scratch=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
mkdir -m 700 "$scratch/run"
export XDG_CONFIG_HOME=$scratch/config XDG_RUNTIME_DIR=$scratch/run HOME=$scratch

# A throw-away audio server with a microphone that hears a tone and a cable.
export PULSE_RUNTIME_PATH=$scratch/pulse PULSE_STATE_PATH=$scratch/pulse PULSE_SERVER=unix:$scratch/pulse/native
mkdir -p "$scratch/pulse"
cat >"$scratch/server.pa" <<PA
load-module module-native-protocol-unix auth-anonymous=1 socket=$scratch/pulse/native
load-module module-null-sink sink_name=mic_sim sink_properties=device.description=MicSim rate=48000 channels=2
load-module module-null-sink sink_name=vb_cable sink_properties=device.description=VelmoraCable rate=48000 channels=2
PA
pulseaudio --daemonize=no --system=false --exit-idle-time=-1 --disallow-exit=1 -n -F "$scratch/server.pa" \
  --use-pid-file=no --log-target=file:"$scratch/pulse.log" &
pids+=($!)
for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
sox -n -r 48000 -c 2 -t wav - synth 3600 sine 220 vol 0.3 2>/dev/null | paplay -d mic_sim &
pids+=($!)

display=:$((100 + $$ % 100))
Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp &
pids+=($!)
for _ in $(seq 100); do [ -S "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done

mkdir -p "$XDG_CONFIG_HOME/Velmora Pro"
cat >"$XDG_CONFIG_HOME/Velmora Pro/Velmora Pro.settings" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="inputDevice" val="Monitor of MicSim"/>
  <VALUE name="autostartDefaultApplied" val="1"/>
</PROPERTIES>
XML
# The program's CPU time over a while, in per cent of one core.
measure_cpu() {
  local pid=$1 ticks before after
  ticks=$(getconf CLK_TCK)
  before=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  sleep "$seconds"
  after=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  echo "scale=2; 100 * ($after - $before) / $ticks / $seconds" | bc
}

# First without a window: what the voice chain and the devices cost alone.
env -u DISPLAY "$program" >/dev/null 2>&1 &
app=$!
pids+=("$app")
sleep 5
echo "without window: $(measure_cpu "$app") % of one core over ${seconds} s, $(awk '/^VmRSS/ {print int($2 / 1024)}' "/proc/$app/status") MiB resident"
kill "$app"
wait "$app" 2>/dev/null || true

DISPLAY=$display "$program" >/dev/null 2>&1 &
app=$!
pids+=("$app")
sleep 5  # start-up, devices, first paint
echo "window on the dashboard: $(measure_cpu "$app") % of one core over ${seconds} s, $(awk '/^VmRSS/ {print int($2 / 1024)}' "/proc/$app/status") MiB resident"
kill "$app"
wait "$app" 2>/dev/null || true

mkdir -m 700 "$scratch/shots-run"
start=$(date +%s.%N)
env -u DISPLAY XDG_CONFIG_HOME="$scratch/shots-config" XDG_RUNTIME_DIR="$scratch/shots-run" \
  "$program" "--screenshots=$scratch/shots" >/dev/null 2>&1 || true
end=$(date +%s.%N)
echo "screenshot mode: $(ls "$scratch/shots" | wc -l) pictures in $(echo "$end - $start" | bc) s"
