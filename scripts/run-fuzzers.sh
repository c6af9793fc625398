#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build side by side for the given seconds,
# each from a copy of its seed corpus; fails if any finds a crash or leak.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-fuzz}
seconds=${2:-60}

pids=()
names=()
shopt -s nullglob
for source in fuzz/*.cpp; do
    name=$(basename "$source" .cpp)
    work=$(mktemp -d)
    [[ -d fuzz/corpus/$name ]] && cp -r "fuzz/corpus/$name/." "$work/"
    "$build/fuzz/$name" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$build/$name-" "$work" >"$build/$name.log" 2>&1 &
    pids+=($!)
    names+=("$name")
done

status=0
for i in "${!pids[@]}"; do
    if wait "${pids[$i]}"; then
        echo "fuzz ${names[$i]}: clean ($(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$build/${names[$i]}.log" || true))"
    else
        echo "fuzz ${names[$i]}: FAILED"; tail -40 "$build/${names[$i]}.log"; status=1
    fi
done
exit $status
