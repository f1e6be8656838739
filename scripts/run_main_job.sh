#!/usr/bin/env bash
# Installs dependencies, builds everything and renders the demo phrase
# (scripts/demo_phrase.sh) through the synthesizer into out/demo.wav.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/install_dependencies.sh
bash scripts/build.sh build

harness="build/harness/render_harness"
plugin="build/plugin/VelkoraMonosynth.clap"
rate=48000
# The harness's output carries no block sizes, so the phrase and the WAV
# converter agree on one.
block=480

mkdir -p out
# The plug-in keeps banks and settings under the application-data folder; the
# demo keeps its own so that it never changes the user's.
export HOME="$root/out/home" XDG_CONFIG_HOME="$root/out/home/.config"
mkdir -p "$HOME"
"$harness" "$plugin" inspect > out/parameters.tsv
echo "listed $(wc -l < out/parameters.tsv) parameters in out/parameters.tsv"
bash scripts/demo_phrase.sh out/parameters.tsv "$rate" "$block" > out/demo_phrase.txt
echo "wrote the harness script to out/demo_phrase.txt"
"$harness" "$plugin" "$rate" < out/demo_phrase.txt | build/harness/tools/raw_to_wav "$rate" "$block" out/demo.wav
