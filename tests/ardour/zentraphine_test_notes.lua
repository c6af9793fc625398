ardour {
    ["type"]    = "dsp",
    name        = "Zentraphine Test Notes",
    category    = "Utility",
    license     = "MIT",
    author      = "Zentraphine",
    description = [[Plays a fixed MIDI pattern for the Zentraphine session test while the transport rolls: in the k-th quarter of a second of the session a note on channel k (of sixteen, then round again), with a modulation-wheel value and a pitch bend before it, released after a fifth of a second. The pattern follows the transport position, so an export from the session start hears step k at k quarter seconds. Incoming MIDI passes through.]]
}

function dsp_ioconfig ()
    return { { midi_in = 1, midi_out = 1, audio_in = 0, audio_out = 0 } }
end

local sampleRate = 48000

function dsp_init (rate)
    sampleRate = rate
end

local function stepLength ()
    return math.floor (sampleRate / 4)
end

-- The pattern's k-th step: its channel (0-based) and note.
local function stepNote (k)
    return k % 16, 36 + (k * 7) % 60
end

function dsp_run (_, _, n_samples)
    local count = 0
    local function send (time, data)
        count = count + 1
        midiout[count] = { ["time"] = time, ["data"] = data }
    end

    for _, event in pairs (midiin) do
        send (event["time"], event["data"])
    end

    if not Session:transport_rolling () then
        return
    end
    local start = Session:transport_sample ()
    local step = stepLength ()
    local releaseOffset = (step * 4) // 5
    for i = 1, n_samples do
        local position = start + i - 1
        local k = position // step
        local offset = position % step
        local channel, note = stepNote (k)
        if offset == 0 then
            send (i, { 0xB0 + channel, 1, (k * 13) % 128 })
            send (i, { 0xE0 + channel, 0, (k * 17) % 128 })
            send (i, { 0x90 + channel, note, 40 + (k * 11) % 88 })
        elseif offset == releaseOffset then
            send (i, { 0x80 + channel, note, 0 })
        end
    end
end
