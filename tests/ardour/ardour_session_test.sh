#!/usr/bin/env bash
# A built bundle (VST3 or LV2) inside a real DAW, headless: Ardour's Lua
# session tool on the dummy audio backend finds the bundle (a VST3 through
# Ardour's scanner, an LV2 on the LV2 path), makes a session with a MIDI
# track holding the instrument and a note generator before it (the track's
# panner bypassed, its sixteen outputs wired one to one into a sixteen-channel
# master bus) and saves it; a separate run exports it (silent: a fresh
# instance has no zones). Then the instrument's state in the saved session
# file is replaced by a multi document with zones on every part, each part on
# output bus 0, 3 or 7 (written by WRITE_MULTI), in the form Ardour keeps it (a VST3's
# in the session file, an LV2's in the state folder beside it); a run reopens the session, which hands that state to a new instance, and
# saves a snapshot, and a last run exports that snapshot. The first export
# must be silent on all sixteen channels; in the second, each note of the
# generator must sound on the two outputs of its part's bus and nowhere else.
# The state in the reloaded snapshot must be exactly the document. The last
# export can be kept (--keep-render), or must equal a kept one sample for
# sample (--same-render-as): the LV2 must play exactly as the VST3 does.
#
# Every phase is one ardour7-lua process, and every export has a process of
# its own. Ardour 7.3 now and then corrupts its own heap and aborts while an
# export winds down (seen as well with Ardour's bundled synth in place of this
# plug-in, and nothing shows in the plug-in under valgrind); a phase that dies
# from a signal is run again, from the same files, up to $ZEN_ARDOUR_ATTEMPTS
# times. A failed check, a timeout or a normal exit without the success line
# is never repeated. The last line says how many runs were repeated.
#
# usage: ardour_session_test.sh vst3|lv2 BUNDLE WRITE_MULTI [--keep-render FILE.wav | --same-render-as FILE.wav]
# environment (all optional):
#   ARDOUR_LUA            the session tool (default: ardour7-lua on the PATH)
#   ARDOUR_LIB_DIR        Ardour's library folder, with the VST3 scanner (/usr/lib/ardour7)
#   LV2_SYSTEM_PATH       the LV2 vocabulary and Ardour's own LV2 plug-ins (/usr/lib/lv2)
#   PYTHON3               the interpreter for check_wav.py (python3)
#   ZEN_ARDOUR_TIMEOUT    seconds allowed for each Ardour run (120)
#   ZEN_ARDOUR_ATTEMPTS   runs allowed per phase when Ardour crashes (10)
#   ZEN_KEEP_WORK=1       keep the temporary folder for inspection
set -euo pipefail

usage() {
    echo "usage: $0 vst3|lv2 BUNDLE WRITE_MULTI [--keep-render FILE.wav | --same-render-as FILE.wav]" >&2
    exit 2
}
[ $# -eq 3 ] || [ $# -eq 5 ] || usage
format=$1
case $format in
    vst3) format_name=VST3 ;;
    lv2) format_name=LV2 ;;
    *) usage ;;
esac
bundle=$(cd "$2" && pwd)
write_multi=$3
render_option=${4:-}
render_file=${5:-}
case $render_option in
    ""|--keep-render|--same-render-as) ;;
    *) usage ;;
esac
here=$(cd "$(dirname "$0")" && pwd)
ardour_lua=${ARDOUR_LUA:-$(command -v ardour7-lua || true)}
ardour_lib=${ARDOUR_LIB_DIR:-/usr/lib/ardour7}
scanner=$ardour_lib/ardour-vst3-scanner
python=${PYTHON3:-python3}
step_timeout=${ZEN_ARDOUR_TIMEOUT:-120}
attempts=${ZEN_ARDOUR_ATTEMPTS:-10}

sample_rate=48000          # the session's rate (ardour_session.lua)
export_seconds=4
session_name=zentraphine-session

fail() {
    echo "ardour_session_test: FAIL: $*" >&2
    exit 1
}

[ -x "$ardour_lua" ] || fail "ardour7-lua not found"
if [ "$format" = vst3 ]; then
    [ -x "$scanner" ] || fail "VST3 scanner not found at $scanner"
    [ -f "$bundle/Contents/x86_64-linux/Zentraphine.so" ] || fail "no plug-in module in $bundle"
else
    [ -f "$bundle/manifest.ttl" ] && [ -f "$bundle/libZentraphine.so" ] || fail "no LV2 plug-in in $bundle"
fi
[ -x "$write_multi" ] || fail "the document writer $write_multi is missing"
if [ "$render_option" = --same-render-as ]; then
    [ -f "$render_file" ] || fail "no render to compare with at $render_file"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/zen-ardour.XXXXXX")
cleanup() {
    if [ "${ZEN_KEEP_WORK:-0}" = 1 ]; then
        echo "ardour_session_test: work folder kept: $work"
    else
        rm -rf "$work"
    fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM   # a killed test still cleans up

# A fresh home: Ardour reads and writes its configuration and plug-in cache
# there, and nothing of the user's or of an earlier run is seen.
unset XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME JACK_DEFAULT_SERVER DISPLAY LV2_PATH VST3_PATH
export HOME=$work/home
config=$HOME/.config/ardour7
mkdir -p "$config/scripts" "$config/export" "$work/$format" "$work/sessions"
cp "$here/zentraphine_test_notes.lua" "$config/scripts/"
cp "$here/zentraphine_test.format" "$here/zentraphine_test.preset" "$config/export/"

# find_bundle_lv2: Ardour finds LV2 plug-ins through lilv when it starts, on
# the LV2 path: a copy of the bundle, then the system's folder (the LV2
# vocabulary, and Ardour's own plug-ins, which it expects to be there).
find_bundle_lv2() {
    cp -R "$bundle" "$work/lv2/"
    export LV2_PATH=$work/lv2:${LV2_SYSTEM_PATH:-/usr/lib/lv2}
    echo "ardour_session_test: LV2 path $LV2_PATH"
}

# find_bundle_vst3: the scanner skips a module that is not strictly older than its cache entry,
# which it stamps with the current time: a copy of the bundle dated two
# minutes back is always (re)indexed, and the build tree is left untouched.
find_bundle_vst3() {
    cp -R "$bundle" "$work/vst3/"
    find "$work/vst3" -exec touch -h -d "@$(( $(date +%s) - 120 ))" {} +
    export VST3_PATH=$work/vst3

    echo "ardour_session_test: scanning $bundle"
    LD_LIBRARY_PATH=$ardour_lib timeout --kill-after=10 "$step_timeout" \
        "$scanner" -f "$work/vst3/$(basename "$bundle")" > "$work/scan.log" 2>&1 \
        || { cat "$work/scan.log"; fail "the VST3 scanner failed"; }
    grep -q 'name="Zentraphine"' "$HOME"/.cache/ardour7/vst/*.v3i 2>/dev/null \
        || { cat "$work/scan.log"; fail "the scan cache has no Zentraphine entry"; }
}

"find_bundle_$format"

retried=0

session_file() {
    echo "$work/sessions/$session_name/$1.ardour"
}

# run_phase LABEL PHASE [SNAPSHOT]: one ardour7-lua run of a phase of
# ardour_session.lua, repeated while Ardour dies from a signal. Every run
# starts from the files as the test left them: a new session folder for
# "create", the injected session file (and, for an LV2, the injected state
# folders) for "reload", an empty export folder.
run_phase() {
    local label=$1 phase=$2 snapshot=${3:-$session_name} attempt status log
    for attempt in $(seq 1 "$attempts"); do
        log=$work/$label-$attempt.log
        [ "$phase" = create ] && rm -rf "$work/sessions/$session_name"
        if [ "$phase" = reload ]; then
            cp "$work/injected.ardour" "$(session_file "$session_name")"
            if [ "$format" = lv2 ]; then
                rm -rf "$work/sessions/$session_name/plugins"
                cp -R "$work/injected-plugins" "$work/sessions/$session_name/plugins"
            fi
        fi
        rm -rf "$work/$label" && mkdir -p "$work/$label"

        status=0
        ZEN_PHASE=$phase \
        ZEN_PLUGIN_FORMAT=$format_name \
        ZEN_SESSION_DIR=$work/sessions/$session_name \
        ZEN_SESSION_NAME=$session_name \
        ZEN_SNAPSHOT=$snapshot \
        ZEN_EXPORT_DIR=$work/$label \
        ZEN_EXPORT_NAME=$label \
        ZEN_EXPORT_SECONDS=$export_seconds \
            timeout --kill-after=10 "$step_timeout" "$ardour_lua" "$here/ardour_session.lua" \
            < /dev/null > "$log" 2>&1 || status=$?

        if grep -q "^ZEN-OK $phase\$" "$log" && [ "$status" -eq 0 ]; then
            grep -E "^(plug-ins on the track|track audio outputs|routing)" "$log" | sed "s/^/ardour_session_test: $label: /"
            return 0
        fi
        if grep -q "ZEN-FAIL" "$log" || [ "$status" -eq 124 ] || [ "$status" -eq 137 ] || [ "$status" -lt 128 ]; then
            cat "$log"
            fail "$label: ardour7-lua exit status $status"
        fi
        echo "ardour_session_test: $label: Ardour died with status $status (attempt $attempt of $attempts):"
        tail -n 2 "$log" | sed 's/^/    /'
        retried=$((retried + 1))
    done
    fail "$label: Ardour crashed $attempts times"
}

# check_export LABEL CHECK_WAV_OPTION...
check_export() {
    local export_dir=$work/$1 files
    shift
    files=$(find "$export_dir" -name '*.wav')
    [ "$(echo "$files" | grep -c .)" -eq 1 ] || fail "expected one WAV in $export_dir, found: $files"
    "$python" "$here/check_wav.py" "$files" --rate "$sample_rate" --channels 16 \
        --min-seconds "$export_seconds" "$@" || fail "the export $files is wrong"
}

run_phase create create
"$python" "$here/session_state.py" --format "$format" --root zentraphine "$(session_file "$session_name")" \
    || fail "the saved session holds no instrument state"
run_phase export-created export
check_export export-created --silent

# A multi with sound becomes the instrument's saved state.
bus_per_part=$("$write_multi" "$work/multi.xml") || fail "the multi document could not be written"
"$python" "$here/session_state.py" --format "$format" --inject "$work/multi.xml" "$(session_file "$session_name")" \
    || fail "the multi document could not be put into the session"
cp "$(session_file "$session_name")" "$work/injected.ardour"
if [ "$format" = lv2 ]; then
    cp -R "$work/sessions/$session_name/plugins" "$work/injected-plugins"
fi

# The state went from the session file into a new instance on reload, and out
# again into the reloaded snapshot: it must still be that document, and an
# instance made from the snapshot must play it, each part on its own bus.
run_phase reload reload
"$python" "$here/session_state.py" --format "$format" --root zentraphine --expect "$work/multi.xml" "$(session_file reloaded)" \
    || fail "the reloaded instrument does not hold the multi document"
run_phase export-reloaded export reloaded
check_export export-reloaded --bus-per-step "$bus_per_part"
render=$(find "$work/export-reloaded" -name '*.wav')
case $render_option in
    --keep-render)
        mkdir -p "$(dirname "$render_file")"
        cp "$render" "$render_file"
        echo "ardour_session_test: render kept as $render_file" ;;
    --same-render-as)
        "$python" "$here/check_wav.py" "$render" --rate "$sample_rate" --channels 16 \
            --min-seconds "$export_seconds" --same-samples-as "$render_file" \
            || fail "the $format_name render differs from $render_file" ;;
esac

echo "ardour_session_test: passed (Ardour runs repeated after a crash: $retried)"
