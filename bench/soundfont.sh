#!/usr/bin/env bash
# Figures of the SoundFont 2 import on Debian's fluid-soundfont-gm (140 MB),
# which the script installs when it is missing: the time and peak memory of
# listing its presets and of importing one preset. Figures only; nothing here
# passes or fails.
#
#   bench/soundfont.sh [build-dir]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
bank=/usr/share/sounds/sf2/FluidR3_GM.sf2

if [[ ! -f $bank ]]; then
    as_root=()
    [[ $(id -u) -ne 0 ]] && as_root=(sudo)
    "${as_root[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends fluid-soundfont-gm >/dev/null
fi

cmake --build "$build" -j4 --target soundfont_bench >/dev/null
for each in /usr/share/sounds/sf2/TimGM6mb.sf2 "$bank"; do
    [[ -f $each ]] || continue
    echo "== $(basename "$each")"
    ZEN_SOUNDFONT=$each "$build/bench/tools/soundfont_bench"
done

# A General MIDI song from the bank, ours beside the peer synthesiser on the
# same song and bank, interpolation off on both sides, reverb and chorus off,
# each pinned to the same processor; our time includes importing the presets
# the song names.
tool=$build/bin/zentraphine
cmake --build "$build" -j4 --target zentraphine >/dev/null
command -v fluidsynth >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends fluidsynth >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
song_seconds=${SONG_SECONDS:-60}
rounds=${ROUNDS:-5}
python3 "$here/job/make_gm_song.py" "$work/song.mid" "$song_seconds"
echo "interp 0" >"$work/interp-off.cmd"
cpu=$(($(nproc) - 1))
timed() {   # command... -> seconds
    local start end
    start=$(date +%s%N)
    taskset -c "$cpu" "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", (e - s) / 1e9 }'
}
ratios=() ours=() peers=()
for ((round = 0; round < rounds; ++round)); do
    a=$(timed "$tool" render --soundfont "$bank" --midi "$work/song.mid" --out "$work/ours.wav")
    b=$(timed fluidsynth -q -n -i -R 0 -C 0 -g 1 -r 48000 -o synth.cpu-cores=1 -f "$work/interp-off.cmd" \
        -F "$work/peer.wav" "$bank" "$work/song.mid")
    ours+=("$a") peers+=("$b") ratios+=("$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.3f", a / b }')")
done
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
echo "General MIDI song of ${song_seconds} s (8 channels, drums), $rounds rounds:"
echo "  interpolation off: ours $(median "${ours[@]}") s, peer $(median "${peers[@]}") s, ratio (ours / peer) median $(median "${ratios[@]}") (aim <= 0.5)"
ratios=() ours=() peers=()
for ((round = 0; round < rounds; ++round)); do
    a=$(timed "$tool" render --soundfont "$bank" --interpolation cubic --midi "$work/song.mid" --out "$work/ours.wav")
    b=$(timed fluidsynth -q -n -i -R 0 -C 0 -g 1 -r 48000 -o synth.cpu-cores=1 -F "$work/peer.wav" "$bank" "$work/song.mid")
    ours+=("$a") peers+=("$b") ratios+=("$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.3f", a / b }')")
done
echo "  ours cubic, the peer's default: ours $(median "${ours[@]}") s, peer $(median "${peers[@]}") s, ratio median $(median "${ratios[@]}") (aim <= 1)"
if [[ -x /usr/bin/time ]]; then
    # One render's peak memory: every preset the song names imported, then played.
    peak_kb=$(/usr/bin/time -f "%M" "$tool" render --soundfont "$bank" --midi "$work/song.mid" --out "$work/ours.wav" 2>&1 >/dev/null | tail -1)
    echo "  peak memory of a render (every preset the song uses imported): $((peak_kb / 1024)) MB"
fi
