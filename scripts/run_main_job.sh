#!/usr/bin/env bash
# Installs dependencies, builds everything and drives the render harness with the
# example note script. Writes the rendered audio to out/example.f32 (raw stereo
# 32-bit floats, channel planes block by block).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/install_dependencies.sh
bash scripts/build.sh build

mkdir -p out
plugin="build/tests/harness/test_plugin/harness_test_plugin.clap"
build/harness/render_harness "$plugin" inspect
# The first line of the stream is the READY answer; the rest is audio.
build/harness/render_harness "$plugin" 48000 < scripts/example_notes.txt | tail -c +7 > out/example.f32
echo "rendered $(stat -c %s out/example.f32) bytes to out/example.f32"
