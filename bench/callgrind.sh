#!/usr/bin/env bash
# Cost of the held-note job (bench/job/HeldNotesJob.cpp), here and in a peer
# synthesiser given the same job, measured in the same run:
#
#   1. instructions per voice-sample, counted by callgrind: the slope between
#      a 1 s and a 2 s song, so that start-up, loading and teardown cancel;
#      for the filter off, the low-pass at 4 kHz, and that low-pass with its
#      cutoff modulated and an LFO on the pitch (the peer with interpolation off;
#      "baseline": ours with the AVX2 paths switched off, as on a processor
#      without them); then, filter off, the reads between frames: our Linear
#      against the peer's linear read, our Cubic against the peer's default
#      4-point read;
#   2. wall-clock rounds of a longer song at 64, 256 and 1024 voices, filter
#      on: per round our time over the peer's, our real-time factor and our
#      time per voice-sample (which should not grow with the voices).
#
# Figures only; nothing here passes or fails. valgrind and the peer
# (fluidsynth) are Debian packages the script installs when missing; the peer
# is measured, never used by the product.
#
#   bench/callgrind.sh [build-dir]
#   env: VOICES (callgrind, default 1024), READ_VOICES (callgrind, the reads
#        between frames, 256), ROUNDS (5), WALL_SECONDS (10),
#        JOBS (parallel callgrind runs, 4), JOB (a job binary to use as it is)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
voices=${VOICES:-1024}
read_voices=${READ_VOICES:-256}
rounds=${ROUNDS:-5}
wall_seconds=${WALL_SECONDS:-10}
jobs=${JOBS:-4}
rate=48000

install_missing() {
    local missing=()
    command -v valgrind >/dev/null || missing+=(valgrind)
    command -v fluidsynth >/dev/null || missing+=(fluidsynth)
    if ((${#missing[@]})); then
        apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
    fi
}

install_missing
if [[ -n ${JOB:-} ]]; then
    job=$JOB
else
    cmake --build "$build" -j4 --target held_notes_job >/dev/null
    job=$build/bench/held_notes_job
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "interp 0" >"$work/interp-none.cmd"
echo "interp 1" >"$work/interp-linear.cmd"

# The job's command line into the array cmd. The read between frames: ours
# takes it from ZEN_INTERPOLATION (count sets it); the peer from a command
# file, none for cubic, where it runs its default 4-point read.
command_of() {   # ours|peer|baseline voices seconds shape [none|linear|cubic]
    local read=${5:-none} options=()
    if [[ $1 == ours || $1 == baseline ]]; then
        cmd=("$job" "$2" "$3" "$4")
    else
        if [[ $read != cubic ]]; then
            options=(-f "$work/interp-$read.cmd")
        fi
        cmd=(fluidsynth -q -n -i -R 0 -C 0 -r "$rate" -o synth.cpu-cores=1 -o "synth.polyphony=$(($2 + 64))"
             "${options[@]}" -T raw -F /dev/null "$work/held-$2-$4.sf2" "$work/held-$3.mid")
    fi
}

make_peer_files() {   # voices seconds...
    local v=$1
    shift
    for shape in off on mod; do
        python3 "$here/job/make_peer_job.py" "$work" "$v" "$shape" "$@"
    done
}

# callgrind's instruction total of one run, into $work/count-<name>.
count() {   # name ours|peer|baseline voices seconds shape [none|linear|cubic]
    local name=$1 cmd baseline=0
    [[ $2 == baseline ]] && baseline=1
    command_of "$2" "$3" "$4" "$5" "${6:-none}"
    ZEN_BASELINE=$baseline ZEN_INTERPOLATION=${6:-none} \
        valgrind --tool=callgrind --callgrind-out-file="$work/cg-$name.out" "${cmd[@]}" >/dev/null 2>&1
    awk '/^summary:/ { print $2 }' "$work/cg-$name.out" >"$work/count-$name"
}

# count in the background, at most $jobs runs at once.
pids=()
queue() {   # the arguments of count
    count "$@" &
    pids+=($!)
    if ((${#pids[@]} >= jobs)); then
        wait "${pids[0]}"
        pids=("${pids[@]:1}")
    fi
}

slope() {   # name [voices] -> instructions per voice-sample between the 1 s and 2 s runs
    local one two
    one=$(cat "$work/count-$1-1") two=$(cat "$work/count-$1-2")
    awk -v a="$one" -v b="$two" -v n="${2:-$voices}" -v r="$rate" 'BEGIN { printf "%.1f", (b - a) / (n * r) }'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

make_peer_files "$voices" 1 2
((read_voices == voices)) || python3 "$here/job/make_peer_job.py" "$work" "$read_voices" off 1 2
for shape in off on mod; do
    for program in ours baseline peer; do
        for seconds in 1 2; do
            queue "$program-$shape-$seconds" "$program" "$voices" "$seconds" "$shape"
        done
    done
done
for read in linear cubic; do
    for program in ours baseline peer; do
        for seconds in 1 2; do
            queue "$program-$read-$seconds" "$program" "$read_voices" "$seconds" off "$read"
        done
    done
done
wait
echo "Instructions per voice-sample (callgrind, $voices voices, slope 1 s -> 2 s; aims: <= 30 with the low-pass, <= 45 modulated):"
printf '  %-40s %8s %8s %8s %7s\n' "job" "ours" "baseline" "peer" "ratio"
for shape in off on mod; do
    case $shape in
        off) label="filter off" ;;
        on) label="LowPass 4 kHz" ;;
        mod) label="LowPass 4 kHz, cutoff mod, LFO->pitch" ;;
    esac
    a=$(slope "ours-$shape") b=$(slope "peer-$shape") c=$(slope "baseline-$shape")
    printf '  %-40s %8s %8s %8s %7s\n' "$label" "$a" "$c" "$b" "$(ratio "$a" "$b")"
done
echo
echo "Reads between frames (callgrind, $read_voices voices, filter off; the peer's linear read against our Linear, its"
echo "default 4-point read against our Cubic; aim: Cubic <= half the peer's):"
printf '  %-40s %8s %8s %8s %7s\n' "job" "ours" "baseline" "peer" "ratio"
for read in linear cubic; do
    case $read in
        linear) label="Linear (peer: linear)" ;;
        cubic) label="Cubic (peer: its default 4-point)" ;;
    esac
    a=$(slope "ours-$read" "$read_voices") b=$(slope "peer-$read" "$read_voices") c=$(slope "baseline-$read" "$read_voices")
    printf '  %-40s %8s %8s %8s %7s\n' "$label" "$a" "$c" "$b" "$(ratio "$a" "$b")"
done

# Wall clock: each round times ours, then the peer, on the same song, both
# pinned to one processor (the last), which steadies the figures.
cpu=$(($(nproc) - 1))
elapsed() {   # ours|peer voices seconds shape -> seconds
    local start end cmd
    command_of "$@"
    start=$(date +%s%N)
    taskset -c "$cpu" "${cmd[@]}" >/dev/null 2>&1
    end=$(date +%s%N)
    awk -v s="$start" -v e="$end" 'BEGIN { printf "%.4f", (e - s) / 1e9 }'
}

echo
echo "Wall clock, LowPass 4 kHz, $rounds rounds, songs of the same voice-samples (${wall_seconds} s at 1024 voices, 4 times"
echo "as long at 256, 16 times at 64; ratio = our time / peer's; aims: ratio <= 0.5 at 256 and 1024 voices,"
echo ">= 8x real time at 1024, the same cost per voice-sample from 64 to 1024 voices):"
summary() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { printf "median %s (range %s-%s)", v[int((NR + 1) / 2)], v[1], v[NR] }'; }
for v in 64 256 1024; do
    song=$((wall_seconds * 1024 / v))
    make_peer_files "$v" "$song"
    ratios=() factors=() costs=()
    for ((round = 0; round < rounds; ++round)); do
        t_ours=$(elapsed ours "$v" "$song" on)
        t_peer=$(elapsed peer "$v" "$song" on)
        ratios+=("$(awk -v a="$t_ours" -v b="$t_peer" 'BEGIN { printf "%.3f", a / b }')")
        factors+=("$(awk -v a="$t_ours" -v s="$song" 'BEGIN { printf "%.2f", s / a }')")
        costs+=("$(awk -v a="$t_ours" -v s="$song" -v n="$v" -v r="$rate" 'BEGIN { printf "%.2f", a * 1e9 / (s * n * r) }')")
    done
    printf '  %4d voices: ratio %s; ours x real time %s; ns per voice-sample %s\n' "$v" \
        "$(summary "${ratios[@]}")" "$(summary "${factors[@]}")" "$(summary "${costs[@]}")"
done
