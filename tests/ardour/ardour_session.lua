-- Drives one headless Ardour session around the Zentraphine instrument, as a
-- VST3 or an LV2 plug-in. Run by ardour_session_test.sh through ardour7-lua,
-- one phase per process; settings come from the environment:
--   ZEN_PLUGIN_FORMAT "VST3" or "LV2": the plug-in the track is made with, and
--                     the one every phase expects to find on it
--   ZEN_PHASE         "create": new session, MIDI track with the instrument and
--                     the note generator before it, the track's panner
--                     bypassed, its sixteen outputs wired one to one into a
--                     sixteen-channel master bus; save;
--                     "reload": open the saved session, check it, save it as
--                     the snapshot "reloaded";
--                     "export": open the snapshot ZEN_SNAPSHOT, check it,
--                     export the master bus (all sixteen channels) and quit.
--                     Exports run in a process of their own: Ardour 7.3 now and
--                     then corrupts its heap while an export finishes, and a
--                     phase that only exports is cheap to run again.
--   ZEN_SESSION_DIR   session folder; ZEN_SESSION_NAME its name
--   ZEN_SNAPSHOT      the snapshot the export phase opens
--   ZEN_EXPORT_DIR    where the WAV goes; ZEN_EXPORT_NAME its name (no extension)
--   ZEN_EXPORT_SECONDS length of the export from the session start
-- Prints "ZEN-OK <phase>" as its last line when every step worked; any
-- failure prints "ZEN-FAIL <reason>" and leaves without it.

local function env (name)
    local value = os.getenv (name)
    if value == nil or value == "" then
        error ("ZEN-FAIL missing environment variable " .. name)
    end
    return value
end

local phase = env ("ZEN_PHASE")
local pluginFormat = env ("ZEN_PLUGIN_FORMAT")
local sessionDir = env ("ZEN_SESSION_DIR")
local sessionName = env ("ZEN_SESSION_NAME")

local trackName = "Zentraphine"
local instrumentName = "Zentraphine"
local generatorName = "Zentraphine Test Notes"
local exportPresetId = "93ff46f0-cca4-4af4-bc84-28b46ee64d95"
local sampleRate = 48000
local reloadedSnapshot = "reloaded"
local numOutputs = 16   -- eight stereo buses

local function fail (reason)
    print ("ZEN-FAIL " .. reason)
    if Session ~= nil then close_session () end
    quit ()
end

local function check (condition, reason)
    if not condition then fail (reason) end
end

check (pluginFormat == "VST3" or pluginFormat == "LV2", "unknown plug-in format " .. pluginFormat)
local pluginType = ARDOUR.PluginType[pluginFormat]

local function startEngine ()
    local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
    check (backend ~= nil and not backend:isnil (), "no dummy audio backend")
    backend:set_device_name ("Silence")
    check (AudioEngine:start (false) == 0, "the audio engine did not start")
end

-- The track's instrument: every plug-in on it, by name, and the instrument itself.
local function describeTrack (route)
    local names = {}
    local i = 0
    while true do
        local processor = route:nth_plugin (i)
        if processor:isnil () then break end
        names[#names + 1] = processor:display_name ()
        i = i + 1
    end
    return names
end

local function findInstrument (route)
    local processor = route:the_instrument ()
    check (not processor:isnil (), "the track has no instrument")
    local insert = processor:to_insert ()
    check (not insert:isnil (), "the instrument is not a plug-in insert")
    local plugin = insert:plugin (0)
    check (plugin:name () == instrumentName, "the instrument is " .. plugin:name ())
    check (insert:type () == pluginType, "the instrument is not the " .. pluginFormat .. " plug-in")
    return insert
end

-- Track output n feeds master input n and nothing else, for every n.
local function checkRouting (route)
    local master = Session:master_out ()
    check (master:n_inputs ():n_audio () == numOutputs and master:n_outputs ():n_audio () == numOutputs,
           "the master bus is not " .. numOutputs .. " channels wide")
    check (route:panner_shell ():bypassed (), "the track's panner is not bypassed")
    for i = 0, numOutputs - 1 do
        local port = route:output ():nth (i)
        for j = 0, numOutputs - 1 do
            local wanted = i == j
            check (port:connected_to (master:input ():nth (j):name ()) == wanted,
                   "track output " .. (i + 1) .. (wanted and " does not feed" or " feeds") .. " master input " .. (j + 1))
        end
    end
end

local function checkTrack (route)
    check (not route:isnil (), "no track named " .. trackName)
    local names = describeTrack (route)
    print ("plug-ins on the track: " .. table.concat (names, ", "))
    check (names[1] == generatorName, "the note generator is not first on the track")
    local insert = findInstrument (route)
    -- strict I/O off: the track has every output channel of the instrument
    local outputs = route:n_outputs ():n_audio ()
    print ("track audio outputs: " .. outputs)
    check (outputs == numOutputs, "the track has " .. outputs .. " audio outputs, not " .. numOutputs)
    checkRouting (route)
    print ("routing: panner bypassed, track output n to master input n")
    return insert
end

-- Ardour's default panner spreads the outputs over the master's inputs: it is
-- bypassed (the outputs pass one to one), and the master gets a channel per
-- output, so the export holds every bus apart.
local function wireOutputs (route)
    local master = Session:master_out ()
    for _, io in ipairs ({ master:input (), master:output () }) do
        while io:n_ports ():n_audio () < numOutputs do
            check (io:add_port ("", nil, ARDOUR.DataType ("audio")) == 0, "the master bus could not be widened")
        end
    end
    master:panner_shell ():set_bypassed (true)
    route:panner_shell ():set_bypassed (true)
    route:output ():disconnect_all (nil)
    for i = 0, numOutputs - 1 do
        check (route:output ():nth (i):connect (master:input ():nth (i):name ()) == 0,
               "track output " .. (i + 1) .. " could not be connected")
    end
end

local function createTrack ()
    local info = ARDOUR.LuaAPI.new_plugin_info (instrumentName, pluginType)
    check (not info:isnil (), "Ardour does not know the " .. pluginFormat .. " plug-in (not found or not scanned)")

    local tracks = Session:new_midi_track (
        ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1),
        ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2),
        false,          -- strict I/O off
        info, nil, nil, 1, trackName,
        ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
    check (tracks:size () == 1, "no MIDI track was made")
    local route = tracks:front ():to_route ()

    local generator = ARDOUR.LuaAPI.new_luaproc (Session, generatorName)
    check (not generator:isnil (), "the note generator script was not found")
    check (route:add_processor_by_index (generator, 0, nil, true) == 0, "the note generator could not be added")
    wireOutputs (route)
    return route
end

local function export ()
    local exportDir = env ("ZEN_EXPORT_DIR")
    local exportName = env ("ZEN_EXPORT_NAME")
    local exportSeconds = tonumber (env ("ZEN_EXPORT_SECONDS"))
    local lengthSamples = math.floor (exportSeconds * Session:nominal_sample_rate ())
    local exporter = Session:simple_export ()
    exporter:set_name (exportName)
    exporter:set_folder (exportDir)
    exporter:set_range (0, lengthSamples)
    check (exporter:set_preset (exportPresetId), "the export preset was not found")
    check (exporter:check_outputs (), "nothing to export")
    check (exporter:run_export (), "the export failed")
    print ("ZEN-EXPORTED " .. phase)
end

startEngine ()

if phase == "create" then
    check (create_session (sessionDir, sessionName, sampleRate) ~= nil, "the session could not be created")
    createTrack ()
    checkTrack (Session:route_by_name (trackName))
    check (Session:save_state ("", false, false, false, false, false) == 0, "the session could not be saved")
elseif phase == "reload" then
    check (load_session (sessionDir, sessionName) ~= nil, "the saved session could not be loaded")
    checkTrack (Session:route_by_name (trackName))
    -- A snapshot of the reloaded session: the instrument's state as it came back.
    check (Session:save_state (reloadedSnapshot, false, false, false, false, false) == 0, "the reloaded session could not be saved")
elseif phase == "export" then
    check (load_session (sessionDir, env ("ZEN_SNAPSHOT")) ~= nil, "the saved session could not be loaded")
    checkTrack (Session:route_by_name (trackName))
    export ()
    -- The WAV is whole once run_export returns; what Ardour does after it is
    -- no part of the test. The process ends here, without tearing the session
    -- down, which is where Ardour 7.3 corrupts its heap most often.
    print ("ZEN-OK " .. phase)
    io.stdout:flush ()
    os.exit (0, false)
else
    fail ("unknown phase " .. phase)
end

close_session ()
print ("ZEN-OK " .. phase)
quit ()
