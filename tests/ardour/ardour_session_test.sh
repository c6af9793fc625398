#!/usr/bin/env bash
# The built VST3 bundle inside a real DAW, headless: Ardour's Lua session tool
# on the dummy audio backend scans the bundle, makes a session with a MIDI
# track holding the instrument and a note generator before it, saves it,
# exports a WAV; then a second run reopens the saved session and exports again.
# Both WAVs are checked (format, length, finite, silent), and the instrument's
# state in the saved session against the one saved again after the reload.
#
# usage: ardour_session_test.sh BUNDLE.vst3
# environment (all optional):
#   ARDOUR_LUA            the session tool (default: ardour7-lua on the PATH)
#   ARDOUR_LIB_DIR        Ardour's library folder, with the VST3 scanner (/usr/lib/ardour7)
#   PYTHON3               the interpreter for check_wav.py (python3)
#   ZEN_ARDOUR_TIMEOUT    seconds allowed for each Ardour run (120)
#   ZEN_ARDOUR_ATTEMPTS   runs allowed per phase when Ardour crashes (5)
#   ZEN_KEEP_WORK=1       keep the temporary folder for inspection
set -euo pipefail

if [ $# -ne 1 ]; then
    echo "usage: $0 BUNDLE.vst3" >&2
    exit 2
fi

bundle=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
ardour_lua=${ARDOUR_LUA:-$(command -v ardour7-lua || true)}
ardour_lib=${ARDOUR_LIB_DIR:-/usr/lib/ardour7}
scanner=$ardour_lib/ardour-vst3-scanner
python=${PYTHON3:-python3}
step_timeout=${ZEN_ARDOUR_TIMEOUT:-120}
attempts=${ZEN_ARDOUR_ATTEMPTS:-5}

sample_rate=48000          # the session's rate (ardour_session.lua)
export_seconds=4
session_name=zentraphine-session

fail() {
    echo "ardour_session_test: FAIL: $*" >&2
    exit 1
}

[ -x "$ardour_lua" ] || fail "ardour7-lua not found"
[ -x "$scanner" ] || fail "VST3 scanner not found at $scanner"
[ -f "$bundle/Contents/x86_64-linux/Zentraphine.so" ] || fail "no plug-in module in $bundle"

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
unset XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME JACK_DEFAULT_SERVER DISPLAY
export HOME=$work/home
config=$HOME/.config/ardour7
mkdir -p "$config/scripts" "$config/export" "$work/vst3" "$work/sessions"
cp "$here/zentraphine_test_notes.lua" "$config/scripts/"
cp "$here/zentraphine_test.format" "$here/zentraphine_test.preset" "$config/export/"

# The scanner skips a module that is not strictly older than its cache entry,
# which it stamps with the current time: a copy of the bundle dated two
# minutes back is always (re)indexed, and the build tree is left untouched.
cp -R "$bundle" "$work/vst3/"
find "$work/vst3" -exec touch -h -d "@$(( $(date +%s) - 120 ))" {} +
export VST3_PATH=$work/vst3

echo "ardour_session_test: scanning $bundle"
LD_LIBRARY_PATH=$ardour_lib timeout --kill-after=10 "$step_timeout" \
    "$scanner" -f "$work/vst3/$(basename "$bundle")" > "$work/scan.log" 2>&1 \
    || { cat "$work/scan.log"; fail "the VST3 scanner failed"; }
grep -q 'name="Zentraphine"' "$HOME"/.cache/ardour7/vst/*.v3i 2>/dev/null \
    || { cat "$work/scan.log"; fail "the scan cache has no Zentraphine entry"; }

# One ardour7-lua run of a phase of ardour_session.lua. Ardour 7.3's headless
# export now and then corrupts its own heap and aborts (seen as well with
# Ardour's bundled synth in place of this plug-in); a run that dies from a
# signal is repeated, up to $attempts runs. A failed check, a timeout or a
# normal exit without the success line is never repeated.
run_phase() {
    local phase=$1 export_dir=$2 attempt status log
    for attempt in $(seq 1 "$attempts"); do
        log=$work/$phase-$attempt.log
        [ "$phase" = create ] && rm -rf "$work/sessions/$session_name"
        rm -rf "$export_dir" && mkdir -p "$export_dir"

        status=0
        ZEN_PHASE=$phase \
        ZEN_SESSION_DIR=$work/sessions/$session_name \
        ZEN_SESSION_NAME=$session_name \
        ZEN_EXPORT_DIR=$export_dir \
        ZEN_EXPORT_NAME=$phase \
        ZEN_EXPORT_SECONDS=$export_seconds \
            timeout --kill-after=10 "$step_timeout" "$ardour_lua" "$here/ardour_session.lua" \
            < /dev/null > "$log" 2>&1 || status=$?

        if grep -q "^ZEN-OK $phase\$" "$log" && [ "$status" -eq 0 ]; then
            grep -E "^(plug-ins on the track|track audio outputs)" "$log" | sed "s/^/ardour_session_test: $phase: /"
            return 0
        fi
        if grep -q "ZEN-FAIL" "$log" || [ "$status" -eq 124 ] || [ "$status" -eq 137 ] || [ "$status" -lt 128 ]; then
            cat "$log"
            fail "$phase: ardour7-lua exit status $status"
        fi
        echo "ardour_session_test: $phase: Ardour died with status $status (attempt $attempt of $attempts):"
        tail -n 3 "$log" | sed 's/^/    /'
    done
    fail "$phase: Ardour crashed $attempts times"
}

check_export() {
    local export_dir=$1 files
    files=$(find "$export_dir" -name '*.wav')
    [ "$(echo "$files" | grep -c .)" -eq 1 ] || fail "expected one WAV in $export_dir, found: $files"
    "$python" "$here/check_wav.py" "$files" --rate "$sample_rate" --channels 2 \
        --min-seconds "$export_seconds" --silent || fail "the export $files is wrong"
}

session_file() {
    echo "$work/sessions/$session_name/$1.ardour"
}

run_phase create "$work/export-create"
"$python" "$here/session_state.py" --root zentraphine "$(session_file "$session_name")" || fail "the saved session holds no instrument state"
check_export "$work/export-create"

# The instrument's state went into the session file, back into a new instance
# on reload, and out again into the reloaded snapshot: it must not change.
run_phase reload "$work/export-reload"
"$python" "$here/session_state.py" --root zentraphine "$(session_file "$session_name")" "$(session_file reloaded)" \
    || fail "the instrument's state changed over save and reload"
check_export "$work/export-reload"

echo "ardour_session_test: passed"
