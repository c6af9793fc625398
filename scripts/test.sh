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

echo "== Engine under AddressSanitizer + UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DZEN_SANITIZE=address \
      -DZEN_BUILD_PLUGIN=OFF -DZEN_BUILD_BENCH=OFF >/dev/null
cmake --build build-asan -j"$jobs"
(cd build-asan && ctest --output-on-failure -j"$jobs")

echo "== Engine under ThreadSanitizer"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEN_SANITIZE=thread \
      -DZEN_BUILD_PLUGIN=OFF -DZEN_BUILD_BENCH=OFF >/dev/null
cmake --build build-tsan -j"$jobs"
(cd build-tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" ctest --output-on-failure -j"$jobs")

echo "== Fuzz targets, ${fuzz_seconds} s each"
CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEN_BUILD_FUZZ=ON \
      -DZEN_BUILD_PLUGIN=OFF -DZEN_BUILD_TESTS=OFF -DZEN_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz -j"$jobs"
bash scripts/run-fuzzers.sh build-fuzz "$fuzz_seconds"

echo "== All tests passed"
