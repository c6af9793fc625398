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
ZEN_SOUNDFONT=$bank "$build/bench/tools/soundfont_bench"
