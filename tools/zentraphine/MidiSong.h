#pragma once

#include "tools/zentraphine/TempoMap.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <string>
#include <vector>

namespace ZentraphineTool
{

/** A Standard MIDI File made ready for playing: every channel event of every
    track merged into one list in time order (seconds), the file's tempo map,
    and its length.

    The end of the song is a transport stop: notes the file leaves sounding get
    their note-off at the song's end, as a host sends when playback stops, so
    the release tail that follows is a real release. */
class MidiSong
{
public:
    struct Event
    {
        double seconds;
        juce::MidiMessage message;
    };

    /** Throws ToolError naming the file when it cannot be read or does not parse. */
    static MidiSong load (const juce::File& file);
    /** From a parsed file whose timestamps are still in ticks. */
    static MidiSong fromMidiFile (juce::MidiFile midiFile);

    const std::vector<Event>& getEvents() const noexcept { return events; }
    const TempoMap& getTempoMap() const noexcept { return tempoMap; }
    double getLengthSeconds() const noexcept { return lengthSeconds; }
    int getNumTracks() const noexcept { return numTracks; }

private:
    void releaseHeldNotes();

    std::vector<Event> events;
    TempoMap tempoMap;
    double lengthSeconds = 0.0;
    int numTracks = 0;
};

} // namespace ZentraphineTool
