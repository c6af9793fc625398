#include "tools/zentraphine/MidiSong.h"

#include "engine/core/EngineConstants.h"
#include "tools/zentraphine/ToolError.h"

#include <algorithm>
#include <array>
#include <bitset>

namespace ZentraphineTool
{

namespace
{
    constexpr int formatIndependentSequences = 2;

    bool isPlayable (const juce::MidiMessage& message)
    {
        // Channel messages only: meta events and system exclusive do not reach the instrument.
        return ! message.isMetaEvent() && ! message.isSysEx() && message.getChannel() > 0;
    }

    /** A time signature JUCE can read: its denominator is 2 to the power of the
        second data byte, and a power above 30 does not fit an int (JUCE would
        shift by more than the int has bits). */
    bool hasReadableDenominator (const juce::MidiMessage& message)
    {
        constexpr int highestPower = 30;
        return message.getMetaEventLength() >= 2 && message.getMetaEventData()[1] <= highestPower;
    }

    /** At one time, note-offs come first: a note ended and struck again on the
        same beat must sound again. */
    int orderAtSameTime (const juce::MidiMessage& message)
    {
        return message.isNoteOff() ? 0 : 1;
    }
}

MidiSong MidiSong::load (const juce::File& file)
{
    const auto path = file.getFullPathName().toStdString();
    if (file.isDirectory())
        throw ToolError::aboutFile (path, "is a folder, not a MIDI file");
    if (! file.existsAsFile())
        throw ToolError::aboutFile (path, "no such file");

    juce::FileInputStream stream (file);
    if (! stream.openedOk())
        throw ToolError::aboutFile (path, "cannot be read (" + stream.getStatus().getErrorMessage().toStdString() + ")");

    juce::MidiFile midiFile;
    int format = 0;
    // Note-offs are not invented: the file is played as it was written.
    if (! midiFile.readFrom (stream, false, &format))
        throw ToolError::aboutFile (path, "not a Standard MIDI File, or damaged (it does not parse)");
    if (format == formatIndependentSequences)
        throw ToolError::aboutFile (path, "is a format 2 MIDI file (independent sequences); only formats 0 and 1 can be played");
    if (midiFile.getTimeFormat() == 0)
        throw ToolError::aboutFile (path, "has a time division of 0 ticks, so its events have no times");

    return fromMidiFile (std::move (midiFile));
}

MidiSong MidiSong::fromMidiFile (juce::MidiFile midiFile)
{
    midiFile.convertTimestampTicksToSeconds();

    MidiSong song;
    song.numTracks = midiFile.getNumTracks();
    song.lengthSeconds = std::max (0.0, midiFile.getLastTimestamp());

    juce::MidiMessageSequence tempoEvents;
    midiFile.findAllTempoEvents (tempoEvents);
    tempoEvents.sort();
    for (const auto* holder : tempoEvents)
    {
        const double secondsPerQuarter = holder->message.getTempoSecondsPerQuarterNote();
        if (secondsPerQuarter > 0.0)
            song.tempoMap.addTempoChange (holder->message.getTimeStamp(), 60.0 / secondsPerQuarter);
    }

    juce::MidiMessageSequence metreEvents;
    midiFile.findAllTimeSigEvents (metreEvents);
    metreEvents.sort();
    for (const auto* holder : metreEvents)
    {
        if (! hasReadableDenominator (holder->message))
            continue;   // ignored, as a host ignores a time signature it cannot show
        int numerator = 4, denominator = 4;
        holder->message.getTimeSignatureInfo (numerator, denominator);
        song.tempoMap.addTimeSignature (holder->message.getTimeStamp(), numerator, denominator);
    }

    for (int track = 0; track < midiFile.getNumTracks(); ++track)
        for (const auto* holder : *midiFile.getTrack (track))
            if (isPlayable (holder->message))
                song.events.push_back ({ std::max (0.0, holder->message.getTimeStamp()), holder->message });

    // Stable: events of one time keep their track and file order.
    std::stable_sort (song.events.begin(), song.events.end(), [] (const Event& a, const Event& b)
    {
        if (a.seconds != b.seconds)
            return a.seconds < b.seconds;
        return orderAtSameTime (a.message) < orderAtSameTime (b.message);
    });

    if (! song.events.empty())
        song.lengthSeconds = std::max (song.lengthSeconds, song.events.back().seconds);

    song.releaseHeldNotes();
    return song;
}

void MidiSong::releaseHeldNotes()
{
    // The instrument keeps one on/off bit per channel and note: a note-off
    // releases every note-on of that note before it.
    std::array<std::bitset<SamplerEngine::noteCount>, SamplerEngine::partCount> held {};
    for (const auto& event : events)
    {
        const auto& message = event.message;
        auto& channel = held[static_cast<std::size_t> (message.getChannel() - 1)];
        if (message.isNoteOn())
            channel.set (static_cast<std::size_t> (message.getNoteNumber()));
        else if (message.isNoteOff())
            channel.reset (static_cast<std::size_t> (message.getNoteNumber()));
    }

    for (int channel = 1; channel <= SamplerEngine::partCount; ++channel)
        for (int note = 0; note < SamplerEngine::noteCount; ++note)
            if (held[static_cast<std::size_t> (channel - 1)].test (static_cast<std::size_t> (note)))
                events.push_back ({ lengthSeconds, juce::MidiMessage::noteOff (channel, note) });
}

} // namespace ZentraphineTool
