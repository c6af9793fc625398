#!/usr/bin/env bash
# Builds everything and runs every test, stage by stage: the Release build
# (engine, plug-in, editor, host tests, the editor's window under Xvfb, the
# Ardour session, tools), the engine, processor and editor tests under
# AddressSanitizer and ThreadSanitizer, each fuzz target for a minute, and the
# engine compiled for 64-bit ARM.
#
# Every stage runs, whatever the stages before it gave; a table at the end
# says how each one went, and the script fails when any stage failed. A stage
# is a shell function named stage_NAME, listed once in `stages` below: adding
# one is one function and one word.
#
#   scripts/test.sh [STAGE ...]     (default: every stage, in order)
# environment: ZEN_FUZZ_SECONDS (60), ZEN_JOBS (the number of processors)
set -uo pipefail
cd "$(dirname "$0")/.."

stages=(release asan tsan fuzz arm)

jobs=${ZEN_JOBS:-$(nproc)}
fuzz_seconds=${ZEN_FUZZ_SECONDS:-60}

# Each stage runs in a subshell of its own under `set -e`: its first failing
# command ends that stage (and only that stage).

# configure_and_build BUILD_FOLDER CMAKE_ARGUMENTS...: configures (quietly) and builds.
configure_and_build() {
    local build=$1
    shift
    cmake -S . -B "$build" "$@" >/dev/null
    cmake --build "$build" -j"$jobs"
}

stage_release() {
    configure_and_build build -DCMAKE_BUILD_TYPE=Release -DZEN_REQUIRE_ARDOUR_TEST=ON -DZEN_REQUIRE_LV2_TEST=ON -DZEN_WARNINGS_AS_ERRORS=ON
    cd build && ctest --output-on-failure -j"$jobs"
}

# The sanitizer builds run the engine (with persistence), processor and editor tests (the
# editor's JUCE code is built with them); the hosted bundle, the tools and the
# window test are the Release stage's.
sanitizer_targets=(engine_tests persistence_tests importer_tests plugin_tests editor_tests)

# build_and_run_sanitized BUILD_FOLDER CMAKE_ARGUMENTS...: builds those
# targets only and runs their tests (labelled engine, plugin, editor) in parallel.
build_and_run_sanitized() {
    local build=$1
    shift
    cmake -S . -B "$build" -DZEN_BUILD_PLUGIN=ON -DZEN_BUILD_TESTS=ON -DZEN_BUILD_BENCH=OFF "$@" >/dev/null
    cmake --build "$build" -j"$jobs" --target "${sanitizer_targets[@]}"
    cd "$build" && ctest --output-on-failure -j"$jobs" -L '^(engine|plugin|editor)$'
}

stage_asan() {
    build_and_run_sanitized build-asan -DCMAKE_BUILD_TYPE=Debug -DZEN_SANITIZE=address
}

stage_tsan() {
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
        build_and_run_sanitized build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEN_SANITIZE=thread
}

stage_fuzz() {
    export CC=clang-14 CXX=clang++-14
    configure_and_build build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEN_BUILD_FUZZ=ON \
        -DZEN_BUILD_PLUGIN=OFF -DZEN_BUILD_TESTS=OFF -DZEN_BUILD_BENCH=OFF
    bash scripts/run-fuzzers.sh build-fuzz "$fuzz_seconds"
}

# The engine and persistence libraries compiled for 64-bit ARM with Debian's
# cross compiler, warnings as errors: the code without its AVX2 paths must
# build. Compiled only, never linked or run, so no arm64 libxml2 is needed: its
# headers are the same for every architecture (the build machine's serve),
# and the library is only named.
stage_arm() {
    cmake -S . -B build-arm -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake -DCMAKE_BUILD_TYPE=Release \
        -DZEN_BUILD_PLUGIN=OFF -DZEN_BUILD_TESTS=OFF -DZEN_BUILD_BENCH=OFF -DZEN_WARNINGS_AS_ERRORS=ON \
        -DLIBXML2_LIBRARY=xml2 >/dev/null
    cmake --build build-arm -j"$jobs" --target zentraphine_engine zentraphine_persistence
}

if [[ $# -gt 0 ]]; then
    for name in "$@"; do
        declare -F "stage_$name" >/dev/null || { echo "test.sh: no stage \"$name\" (stages: ${stages[*]})" >&2; exit 2; }
    done
    stages=("$@")
fi

results=()
if ! bash scripts/install-deps.sh --tests; then
    echo "test.sh: installing the test dependencies failed; the stages run with what is there" >&2
    results+=("install-deps|FAILED|-")
fi

for name in "${stages[@]}"; do
    echo "== Stage $name"
    started=$SECONDS
    # In the background and waited for: `set -e` would be ignored in a subshell
    # that is itself the condition of an `if`.
    ( set -e; "stage_$name" ) &
    if wait $!; then
        outcome=passed
    else
        outcome=FAILED
    fi
    results+=("$name|$outcome|$((SECONDS - started)) s")
    echo "== Stage $name: $outcome"
done

failed=0
echo
echo "== Summary"
printf '%-14s %-8s %s\n' stage result time
for row in "${results[@]}"; do
    IFS='|' read -r name outcome took <<<"$row"
    printf '%-14s %-8s %s\n' "$name" "$outcome" "$took"
    [[ $outcome == passed ]] || failed=1
done
if [[ $failed -eq 0 ]]; then
    echo "== All stages passed"
else
    echo "== Some stages FAILED"
fi
exit $failed
