#!/usr/bin/env bash
# Builds everything and runs every test: the Release build (engine, plug-in,
# host tests, tools), the engine under AddressSanitizer and ThreadSanitizer,
# and each fuzz target for a minute.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --tests

jobs=$(nproc)
fuzz_seconds=${ZEN_FUZZ_SECONDS:-60}

echo "== Release build and tests"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DZEN_REQUIRE_ARDOUR_TEST=ON >/dev/null
cmake --build build -j"$jobs"
(cd build && ctest --output-on-failure -j"$jobs")

# The sanitizer builds run the engine, processor and editor tests (the
# editor's JUCE code is built with them; the hosted bundle, the tools and the
# window test are the Release build's).
sanitizer_targets=(engine_tests plugin_tests editor_tests)
run_sanitized() {
    local build=$1
    local executable
    for target in "${sanitizer_targets[@]}"; do
        executable=$(find "$build/tests" -type f -name "$target" | head -n 1)
        "$executable" --gtest_brief=1 2>&1 | tail -n 3
        [[ ${PIPESTATUS[0]} -eq 0 ]] || { echo "$target failed under $build"; return 1; }
    done
}

echo "== Engine, processor and editor under AddressSanitizer + UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DZEN_SANITIZE=address -DZEN_BUILD_BENCH=OFF >/dev/null
cmake --build build-asan -j"$jobs" --target "${sanitizer_targets[@]}"
run_sanitized build-asan

echo "== Engine, processor and editor under ThreadSanitizer"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEN_SANITIZE=thread -DZEN_BUILD_BENCH=OFF >/dev/null
cmake --build build-tsan -j"$jobs" --target "${sanitizer_targets[@]}"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" run_sanitized build-tsan

echo "== Fuzz targets, ${fuzz_seconds} s each"
CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEN_BUILD_FUZZ=ON \
      -DZEN_BUILD_PLUGIN=OFF -DZEN_BUILD_TESTS=OFF -DZEN_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz -j"$jobs"
bash scripts/run-fuzzers.sh build-fuzz "$fuzz_seconds"

echo "== All tests passed"
