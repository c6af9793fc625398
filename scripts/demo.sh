#!/bin/sh
# The demo: renders the demo song through the instrument to demo.wav in the
# repository root and installs the VST3 plug-in into ~/.vst3 so that a host
# finds it, then prints where everything is.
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
vst3_dir=$HOME/.vst3
installed=$vst3_dir/$(basename "$bundle")
mkdir -p "$vst3_dir"
rm -rf "$installed"
cp -R "$bundle" "$installed"
standalone=$(find "$build/plugin" -type f -perm -u+x -path '*/Standalone/*' | head -n 1)

cat <<INFO

Demo render:        $out
Demo instrument:    $multi
Demo waves:         $build/demo/*.wav
Demo song:          $song
VST3 plug-in:       $installed (copied from $bundle)
Standalone app:     ${standalone:-not built}
Command-line tool:  $tool   (try: $tool help)
INFO
