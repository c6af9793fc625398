#!/bin/sh
# The demo: renders the demo song through the instrument to demo.wav in the
# repository root and installs the VST3 plug-in into ~/.vst3 and the LV2
# plug-in into ~/.lv2 so that hosts find them, then prints where everything is.
#
#   scripts/demo.sh [BUILD_FOLDER]      (default: build-release)
#
# scripts/main.sh builds first and then calls this; run alone, it builds the
# folder (Release) when the tool or the demo instrument is not there yet.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build-release}
case $build in
    /*) ;;
    *) build=$root/$build ;;
esac

tool=$build/bin/zentraphine
multi=$build/demo/demo-multi.xml
song=$root/tools/demo/demo.mid
out=$root/demo.wav

if [ ! -x "$tool" ] || [ ! -s "$multi" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZEN_BUILD_TESTS=OFF -DZEN_BUILD_BENCH=OFF >/dev/null
    cmake --build "$build" -j "$(nproc)"
fi

echo "Rendering $song"
"$tool" render --multi "$multi" --midi "$song" --out "$out"

bundle=$(find "$build/plugin" -type d -name '*.vst3' -path '*/VST3/*' -prune | head -n 1)
if [ -z "$bundle" ]; then
    echo "demo: no VST3 bundle under $build/plugin: the plug-in was not built" >&2
    exit 1
fi
# install_bundle BUNDLE FOLDER: a fresh copy of BUNDLE in FOLDER; prints its path.
install_bundle() {
    mkdir -p "$2"
    rm -rf "${2:?}/$(basename "$1")"
    cp -R "$1" "$2/"
    echo "$2/$(basename "$1")"
}
installed=$(install_bundle "$bundle" "$HOME/.vst3")
lv2_bundle=$(find "$build/plugin" -type d -name '*.lv2' -path '*/LV2/*' -prune | head -n 1)
if [ -n "$lv2_bundle" ]; then
    lv2_installed=$(install_bundle "$lv2_bundle" "$HOME/.lv2")
    lv2_line="$lv2_installed (copied from $lv2_bundle)"
else
    lv2_line="not built"
fi
standalone=$(find "$build/plugin" -type f -perm -u+x -path '*/Standalone/*' | head -n 1)

cat <<INFO

Demo render:        $out
Demo instrument:    $multi
Demo waves:         $build/demo/*.wav
Demo song:          $song
VST3 plug-in:       $installed (copied from $bundle)
LV2 plug-in:        $lv2_line
Standalone app:     ${standalone:-not built}
Command-line tool:  $tool   (try: $tool help)
INFO
