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
# Under each line, every timed run of every round: its wall seconds, the user
# CPU seconds of all its threads, and the hypervisor's steal during it (the
# time the host machine gave this guest's processors to others: the 8th number
# of /proc/stat's cpu line, summed over every processor whoever runs there,
# in ms), and for the ceiling's n jobs their steal; a run with much steal
# measured the machine, not the render. Beside each median speed-up the best round's: the round in
# which that thread count took the least wall time.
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
[[ -x /usr/bin/time ]] || { echo "bench/parallel.sh needs /usr/bin/time (Debian package time)"; exit 1; }
cmake --build "$build" -j4 --target held_notes_job >/dev/null
job=$build/bench/held_notes_job

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { printf "%s", v[int((NR + 1) / 2)] }'; }
seconds_of() { awk -v s="$1" -v e="$2" 'BEGIN { printf "%.4f", (e - s) / 1e9 }'; }
# The ratio of the round with the least wall time: best "t1 t2 ..." "r1 r2 ..."
best() { paste <(printf '%s\n' $1) <(printf '%s\n' $2) | sort -g | awk 'NR == 1 { printf "%s", $2 }'; }
tick_ms=$(awk -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%g", 1000 / hz }')
steal_ticks() { awk '$1 == "cpu" { print $9; exit }' /proc/stat; }
steal_ms() { awk -v a="$1" -v b="$2" -v ms="$tick_ms" 'BEGIN { printf "%d", (b - a) * ms }'; }
timing=$(mktemp)
trap 'rm -f "$timing"' EXIT

echo "Held notes, LowPass 4 kHz, blocks of 512, $rounds rounds, $(nproc) processors, load $(cut -d' ' -f1 /proc/loadavg) at the start"
echo "median wall seconds (speed-up over 1 thread: median of the rounds' ratios, best: the fastest round's) [ceiling: 1 job's time x n / n jobs' time]"
echo "  and per round, thread count: wall s, user CPU s, steal ms [the ceiling's steal ms]"
for voices in 64 256 1024 4096; do
    seconds=$(awk -v s="$song" -v v="$voices" 'BEGIN { printf "%g", s * 1024 / v }')
    declare -A times=() ratios=() ceilings=()
    reference=""
    runs=()
    for ((round = 0; round < rounds; ++round)); do
        base=""
        run=$(printf '    round %d:' "$((round + 1))")
        for threads in 1 2 4 8; do
            steal=$(steal_ticks)
            start=$(date +%s%N)
            out=$(/usr/bin/time -o "$timing" -f '%U' "$job" "$voices" "$seconds" on "$threads" 2>/dev/null)
            end=$(date +%s%N)
            stolen=$(steal_ms "$steal" "$(steal_ticks)")
            t=$(seconds_of "$start" "$end")
            [[ -z $reference ]] && reference=$out
            [[ $out == "$reference" ]] || { echo "checksum differs at $threads threads: $out / $reference"; exit 1; }
            [[ $threads == 1 ]] && base=$t
            times[$threads]+=" $t"
            ratios[$threads]+=" $(awk -v a="$base" -v b="$t" 'BEGIN { printf "%.3f", a / b }')"
            run+=$(printf '  %d: %.3f s, %s s, %d ms' "$threads" "$t" "$(tail -n 1 "$timing")" "$stolen")
            if [[ $threads != 1 ]]; then
                steal=$(steal_ticks)
                start=$(date +%s%N)
                for ((j = 0; j < threads; ++j)); do "$job" "$voices" "$seconds" on 1 >/dev/null 2>&1 & done
                wait
                end=$(date +%s%N)
                ceilings[$threads]+=" $(awk -v a="$base" -v n="$threads" -v b="$(seconds_of "$start" "$end")" 'BEGIN { printf "%.3f", a * n / b }')"
                run+=$(printf ' [%d ms]' "$(steal_ms "$steal" "$(steal_ticks)")")
            fi
        done
        runs+=("$run")
    done
    line=$(printf '%5d voices (%5s s song):' "$voices" "$seconds")
    for threads in 1 2 4 8; do
        # shellcheck disable=SC2086
        line+=$(printf '  %d: %ss (x%s' "$threads" "$(median ${times[$threads]})" "$(median ${ratios[$threads]})")
        [[ $threads != 1 ]] && line+=$(printf ', best x%s' "$(best "${times[$threads]}" "${ratios[$threads]}")")
        # shellcheck disable=SC2086
        [[ $threads != 1 ]] && line+=$(printf ' [%s]' "$(median ${ceilings[$threads]})")
        line+=")"
    done
    echo "$line"
    printf '%s\n' "${runs[@]}"
    unset times ratios ceilings
done

echo
echo "Longest block after the first 16, 1024 voices, live-host waits (ZEN_BOUNDED=1):"
for block in 64 512; do
    seconds=$(awk -v b="$block" 'BEGIN { printf "%g", b == 64 ? 2 : 6 }')
    for threads in 1 4; do
        printf '  blocks of %3d, %d thread(s): ' "$block" "$threads"
        steal=$(steal_ticks)
        worst=$(ZEN_BOUNDED=1 /usr/bin/time -o "$timing" -f '%U' "$job" 1024 "$seconds" on "$threads" "$block" 2>&1 >/dev/null)
        printf '%s; user %s s, steal %d ms\n' "$worst" "$(tail -n 1 "$timing")" "$(steal_ms "$steal" "$(steal_ticks)")"
    done
done
