#!/usr/bin/env bash
# Regenerates docs/images/editor.png: the built VST3 bundle's editor in a real
# window under Xvfb, driven by the window test (tests/window/window_test.py),
# with the demo multi loaded and a zone selected.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --tests

build=${1:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target editor_window_host zentraphine_demo_multi

state=$build/demo/demo-multi.xml
xvfb-run -a -s "-screen 0 1280x800x24" python3 tests/window/window_test.py \
    --host "$build/tests/window/editor_window_host_artefacts/Release/editor_window_host" \
    --state "$state" --shots "$build/tests/window/shots" --save docs/images/editor.png
echo "docs/images/editor.png regenerated"
