#!/usr/bin/env bash
# Renders the same 60-second file with velmora-cli (default chain, and a classic
# chain without the neural suppressor) and with an ffmpeg filter chain of the
# same kind (high-pass, FFT denoiser, ten EQ bands, compressor, limiter), and
# prints the times and the ratios. Best of three runs each.
set -euo pipefail
cd "$(dirname "$0")/.."
cli=build/bin/velmora-cli
[ -x "$cli" ] || { echo "build first: ./scripts/build.sh" >&2; exit 2; }
command -v ffmpeg >/dev/null || { echo "ffmpeg is missing: ./scripts/setup.sh installs it" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
in="$work/voice.wav"
# A voiced 150 Hz tone with harmonics, syllable-shaped, over pink noise: 60 s, 48 kHz mono.
ffmpeg -loglevel error -f lavfi -i "aevalsrc='0.3*(0.5-0.5*cos(2*PI*2.5*t))*(sin(2*PI*150*t)+0.5*sin(2*PI*300*t)+0.3*sin(2*PI*450*t)+0.2*sin(2*PI*900*t))':s=48000:d=60" \
  -f lavfi -i "anoisesrc=color=pink:amplitude=0.01:sample_rate=48000:duration=60" \
  -filter_complex "[0][1]amix=inputs=2:normalize=0" -ac 1 -c:a pcm_s24le "$in"

eq=""
for f in 100 200 350 500 800 1500 3000 5000 8000 12000; do eq="$eq,equalizer=f=$f:t=q:w=1.2:g=0"; done
ffmpeg_chain="highpass=f=80:poles=2,highpass=f=80:poles=2,afftdn=nr=20:nf=-50$eq,acompressor=threshold=-22dB:ratio=3:attack=8:release=120:knee=2,alimiter=limit=0.89:attack=1.5:release=60"

best_of_three() {
  local best=""
  for _ in 1 2 3; do
    local start end elapsed
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    elapsed=$(echo "$end - $start" | bc -l)
    if [ -z "$best" ] || (( $(echo "$elapsed < $best" | bc -l) )); then best=$elapsed; fi
  done
  echo "$best"
}

t_default=$(best_of_three "$cli" render "$in" "$work/default.wav")
t_classic=$(best_of_three "$cli" render "$in" "$work/classic.wav" --set noise.engine=0)
t_ffmpeg=$(best_of_three ffmpeg -y -loglevel error -i "$in" -af "$ffmpeg_chain" -c:a pcm_s24le "$work/ffmpeg.wav")

printf 'velmora-cli render, default chain (neural suppressor): %.3f s\n' "$t_default"
printf 'velmora-cli render, classic suppressor:                %.3f s\n' "$t_classic"
printf 'ffmpeg 5.1 chain (highpass, afftdn, 10 EQ, compressor, limiter): %.3f s\n' "$t_ffmpeg"
printf 'ratio ffmpeg / velmora default: %.2f\n' "$(echo "$t_ffmpeg / $t_default" | bc -l)"
printf 'ratio ffmpeg / velmora classic: %.2f\n' "$(echo "$t_ffmpeg / $t_classic" | bc -l)"
