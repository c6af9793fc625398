#!/usr/bin/env bash
# The main job: installs what is missing, builds the plug-in, the Standalone
# app and the command-line tools in Release, then runs the demo (which
# installs the VST3 into ~/.vst3 and the LV2 into ~/.lv2).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DZEN_BUILD_TESTS=OFF -DZEN_BUILD_BENCH=OFF >/dev/null
cmake --build build-release -j"$(nproc)"

bundle="build-release/plugin/Zentraphine_artefacts/Release/VST3/Zentraphine.vst3"
lv2_bundle="build-release/plugin/Zentraphine_artefacts/Release/LV2/Zentraphine.lv2"
standalone="build-release/plugin/Zentraphine_artefacts/Release/Standalone/Zentraphine"
if [[ -f scripts/demo.sh ]]; then
    bash scripts/demo.sh build-release
else
    echo "VST3 bundle:    $(pwd)/$bundle"
    echo "LV2 bundle:     $(pwd)/$lv2_bundle"
    echo "Standalone app: $(pwd)/$standalone"
fi
