#!/bin/sh
# Regenerates the golden render the zentraphine tool tests compare against
# (tests/tools/data/golden.mid and golden.wav): the demo multi playing one bar
# of the demo song at 24 kHz, 16-bit. Rendering is deterministic, so the file
# only changes when the sound does; listen to the new file before committing it.
#
#   scripts/regenerate-tool-golden.sh [build-folder]     (default ./build, built)
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
tool=$build/bin/zentraphine
data=$root/tests/tools/data
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

"$tool" make-demo --multi "$scratch/demo-multi.xml" --midi "$data/golden.mid" --bars 1 --tempo 200
"$tool" render --multi "$scratch/demo-multi.xml" --midi "$data/golden.mid" --out "$data/golden.wav" --rate 24000 --bits 16
