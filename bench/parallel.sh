#!/usr/bin/env bash
# Wall-clock speed-up of the held-note job (bench/job/HeldNotesJob.cpp, the
# low-pass at 4 kHz) rendered on 1, 2, 4 and 8 threads (the multi's parallel
# render), at 256 and 1024 voices. The job prints the same checksum for every
# thread count (the render is the same bits); the script checks that too.
# The machine is shared: each round times every thread count once, in turn,
# and the figures are medians over the rounds, each speed-up taken within its
# round. Figures only; nothing here passes or fails.
#
#   bench/parallel.sh [build-dir]
#   env: ROUNDS (5), SECONDS_AT_1024 (6; the song at 256 voices is 4 times longer)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
rounds=${ROUNDS:-5}
song=${SECONDS_AT_1024:-6}
cmake --build "$build" -j4 --target held_notes_job >/dev/null
job=$build/bench/held_notes_job

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { printf "%s", v[int((NR + 1) / 2)] }'; }

echo "Held notes, LowPass 4 kHz, blocks of 512, $rounds rounds: median seconds (speed-up over 1 thread, median of the rounds' ratios)"
for voices in 256 1024; do
    seconds=$((song * 1024 / voices))
    declare -A times=() ratios=()
    reference=""
    for ((round = 0; round < rounds; ++round)); do
        base=""
        for threads in 1 2 4 8; do
            start=$(date +%s%N)
            out=$("$job" "$voices" "$seconds" on "$threads")
            end=$(date +%s%N)
            t=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.4f", (e - s) / 1e9 }')
            [[ -z $reference ]] && reference=$out
            [[ $out == "$reference" ]] || { echo "checksum differs at $threads threads: $out / $reference"; exit 1; }
            [[ $threads == 1 ]] && base=$t
            times[$threads]+=" $t"
            ratios[$threads]+=" $(awk -v a="$base" -v b="$t" 'BEGIN { printf "%.3f", a / b }')"
        done
    done
    line=$(printf '%5d voices (%3d s song):' "$voices" "$seconds")
    for threads in 1 2 4 8; do
        # shellcheck disable=SC2086
        line+=$(printf '  %d: %ss (x%s)' "$threads" "$(median ${times[$threads]})" "$(median ${ratios[$threads]})")
    done
    echo "$line"
    unset times ratios
done
