#!/usr/bin/env bash
# Writes the page pictures in all four looks: OUTDIR/{de,en}-{light,dark}/.
# The program runs with settings, runtime folder and display of its own, so
# neither a running copy nor the user's stored theme is touched.
# Usage: scripts/screenshots.sh OUTDIR
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 OUTDIR" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
program=$root/build/bin/velmora
[ -x "$program" ] || "$root/scripts/build.sh"
out=$(realpath -m "$1")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -m 700 "$scratch/run"
for lang in de en; do
  for theme in light dark; do
    args=("--screenshots=$out/$lang-$theme")
    [ "$theme" = dark ] && args+=(--theme=dark)
    [ "$lang" = en ] && args+=(--lang=en)
    env -u DISPLAY XDG_CONFIG_HOME="$scratch/config" XDG_RUNTIME_DIR="$scratch/run" "$program" "${args[@]}"
    echo "$out/$lang-$theme: $(ls "$out/$lang-$theme" | wc -l) pictures"
  done
done
