#!/usr/bin/env bash
# Wall-clock speed-up of the held-note job (bench/job/HeldNotesJob.cpp, the
# low-pass at 4 kHz) rendered on 1, 2, 4 and 8 threads (the multi's parallel
# render), at 64, 256, 1024 and 4096 voices, blocks of 512. The job prints the
# same checksum for every thread count (the render is the same bits); the
# script checks that too.
#
# The machine may be shared: each round times every thread count once, in
# turn, and the figures are medians over the rounds, each speed-up taken
# within its round. Beside them, the ceiling: as many one-thread jobs at once
# as there are threads, each job's time against one job's alone (what the
# processor and memory give several threads of this work at all).
#
# Then the longest block against the block's budget (its duration at 48 kHz)
# at 1024 voices, 4 threads, blocks of 64 and 512, with the waits a live host
# gets (ZEN_BOUNDED=1: a block stops waiting for a late worker), after the
# first sixteen blocks; one thread's longest beside it shows what the machine
# itself adds. Figures only; nothing here passes or fails.
#
#   bench/parallel.sh [build-dir]
#   env: ROUNDS (5), SECONDS_AT_1024 (6; the song at v voices lasts 1024 / v times as long)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
rounds=${ROUNDS:-5}
song=${SECONDS_AT_1024:-6}
cmake --build "$build" -j4 --target held_notes_job >/dev/null
job=$build/bench/held_notes_job

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { printf "%s", v[int((NR + 1) / 2)] }'; }
seconds_of() { awk -v s="$1" -v e="$2" 'BEGIN { printf "%.4f", (e - s) / 1e9 }'; }

echo "Held notes, LowPass 4 kHz, blocks of 512, $rounds rounds, $(nproc) processors, load $(cut -d' ' -f1 /proc/loadavg) at the start"
echo "median wall seconds (speed-up over 1 thread: median of the rounds' ratios) [ceiling: 1 job's time x n / n jobs' time]"
for voices in 64 256 1024 4096; do
    seconds=$(awk -v s="$song" -v v="$voices" 'BEGIN { printf "%g", s * 1024 / v }')
    declare -A times=() ratios=() ceilings=()
    reference=""
    for ((round = 0; round < rounds; ++round)); do
        base=""
        for threads in 1 2 4 8; do
            start=$(date +%s%N)
            out=$("$job" "$voices" "$seconds" on "$threads" 2>/dev/null)
            end=$(date +%s%N)
            t=$(seconds_of "$start" "$end")
            [[ -z $reference ]] && reference=$out
            [[ $out == "$reference" ]] || { echo "checksum differs at $threads threads: $out / $reference"; exit 1; }
            [[ $threads == 1 ]] && base=$t
            times[$threads]+=" $t"
            ratios[$threads]+=" $(awk -v a="$base" -v b="$t" 'BEGIN { printf "%.3f", a / b }')"
            if [[ $threads != 1 ]]; then
                start=$(date +%s%N)
                for ((j = 0; j < threads; ++j)); do "$job" "$voices" "$seconds" on 1 >/dev/null 2>&1 & done
                wait
                end=$(date +%s%N)
                ceilings[$threads]+=" $(awk -v a="$base" -v n="$threads" -v b="$(seconds_of "$start" "$end")" 'BEGIN { printf "%.3f", a * n / b }')"
            fi
        done
    done
    line=$(printf '%5d voices (%5s s song):' "$voices" "$seconds")
    for threads in 1 2 4 8; do
        # shellcheck disable=SC2086
        line+=$(printf '  %d: %ss (x%s' "$threads" "$(median ${times[$threads]})" "$(median ${ratios[$threads]})")
        # shellcheck disable=SC2086
        [[ $threads != 1 ]] && line+=$(printf ' [%s]' "$(median ${ceilings[$threads]})")
        line+=")"
    done
    echo "$line"
    unset times ratios ceilings
done

echo
echo "Longest block after the first 16, 1024 voices, live-host waits (ZEN_BOUNDED=1):"
for block in 64 512; do
    seconds=$(awk -v b="$block" 'BEGIN { printf "%g", b == 64 ? 2 : 6 }')
    for threads in 1 4; do
        printf '  blocks of %3d, %d thread(s): ' "$block" "$threads"
        ZEN_BOUNDED=1 "$job" 1024 "$seconds" on "$threads" "$block" 2>&1 >/dev/null
    done
done
