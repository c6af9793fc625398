#include "tools/zentraphine/MidiSong.h"
#include "tools/zentraphine/SongPlayHead.h"
#include "tools/zentraphine/TempoMap.h"
#include "tools/zentraphine/ToolError.h"

#include "ToolTestSupport.h"

#include <gtest/gtest.h>

using namespace ZentraphineTool;

namespace
{
    constexpr int ticks = 480;

    juce::MidiFile twoTrackFile()
    {
        // Track 0: tempo 120, then 60 BPM from beat 4. Track 1: notes.
        juce::MidiMessageSequence tempo, notes;
        tempo.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0);
        tempo.addEvent (juce::MidiMessage::tempoMetaEvent (1000000), 4 * ticks);
        tempo.addEvent (juce::MidiMessage::timeSignatureMetaEvent (3, 4), 0);
        notes.addEvent (juce::MidiMessage::noteOn (2, 60, static_cast<juce::uint8> (100)), 0);
        notes.addEvent (juce::MidiMessage::noteOff (2, 60), 4 * ticks);
        notes.addEvent (juce::MidiMessage::noteOn (2, 60, static_cast<juce::uint8> (100)), 4 * ticks);   // struck again on the beat it ends
        notes.addEvent (juce::MidiMessage::noteOn (3, 40, static_cast<juce::uint8> (80)), 5 * ticks);    // never released
        notes.addEvent (juce::MidiMessage::controllerEvent (2, 1, 64), 5 * ticks);
        notes.addEvent (juce::MidiMessage::endOfTrack(), 6 * ticks);

        juce::MidiFile file;
        file.setTicksPerQuarterNote (ticks);
        file.addTrack (tempo);
        file.addTrack (notes);
        return file;
    }
}

TEST (MidiSong, MergesTracksInTimeOrderWithTheirTempoMap)
{
    const auto song = MidiSong::fromMidiFile (twoTrackFile());

    // Four beats at 120 BPM (2 s), then two at 60 BPM (2 s).
    EXPECT_DOUBLE_EQ (song.getLengthSeconds(), 4.0);
    const auto& events = song.getEvents();
    ASSERT_EQ (events.size(), 7u);   // meta events left out, two note-offs added at the end

    EXPECT_TRUE (events[0].message.isNoteOn());
    EXPECT_DOUBLE_EQ (events[0].seconds, 0.0);
    EXPECT_TRUE (events[1].message.isNoteOff()) << "a note ended and struck again on one beat ends first";
    EXPECT_TRUE (events[2].message.isNoteOn());
    EXPECT_DOUBLE_EQ (events[2].seconds, 2.0);
    EXPECT_DOUBLE_EQ (events[3].seconds, 3.0);
    EXPECT_TRUE (events[4].message.isController());

    // The song's end releases what it leaves held: note 60 on channel 2 and note 40 on channel 3.
    std::vector<std::pair<int, int>> released;
    for (std::size_t i = 5; i < events.size(); ++i)
    {
        EXPECT_TRUE (events[i].message.isNoteOff());
        released.emplace_back (events[i].message.getChannel(), events[i].message.getNoteNumber());
    }
    EXPECT_EQ (released, (std::vector<std::pair<int, int>> { { 2, 60 }, { 3, 40 } }));
    EXPECT_DOUBLE_EQ (events.back().seconds, 4.0);
}

TEST (MidiSong, ReleasesEveryNoteLeftHeldAtTheEnd)
{
    juce::MidiMessageSequence notes;
    notes.addEvent (juce::MidiMessage::noteOn (1, 60, static_cast<juce::uint8> (100)), 0);
    notes.addEvent (juce::MidiMessage::noteOn (1, 60, static_cast<juce::uint8> (100)), ticks);   // a second strike of a held note
    notes.addEvent (juce::MidiMessage::noteOn (16, 127, static_cast<juce::uint8> (1)), ticks);
    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticks);
    file.addTrack (notes);

    const auto song = MidiSong::fromMidiFile (file);
    int noteOffs = 0;
    for (const auto& event : song.getEvents())
        noteOffs += event.message.isNoteOff() ? 1 : 0;
    EXPECT_EQ (noteOffs, 2) << "one note-off releases every strike of a note";
    EXPECT_DOUBLE_EQ (song.getLengthSeconds(), 0.5);
}

TEST (TempoMap, IntegratesQuarterNotesOverTempoChanges)
{
    TempoMap map;
    EXPECT_DOUBLE_EQ (map.getBpmAt (10.0), 120.0);   // no tempo event: 120 BPM
    map.addTempoChange (0.0, 90.0);                  // replaces the default at time 0
    map.addTempoChange (2.0, 180.0);
    map.addTimeSignature (3.0, 7, 8);

    EXPECT_DOUBLE_EQ (map.getBpmAt (0.0), 90.0);
    EXPECT_DOUBLE_EQ (map.getBpmAt (1.999), 90.0);
    EXPECT_DOUBLE_EQ (map.getBpmAt (2.0), 180.0);
    EXPECT_DOUBLE_EQ (map.getPpqAt (2.0), 3.0);
    EXPECT_DOUBLE_EQ (map.getPpqAt (3.0), 6.0);
    EXPECT_EQ (map.getTimeSignatureAt (2.9).numerator, 4);
    EXPECT_EQ (map.getTimeSignatureAt (3.0).numerator, 7);
    EXPECT_EQ (map.getTimeSignatureAt (3.0).denominator, 8);
}

TEST (SongPlayHead, ReportsTheSongsTempoAtTheBlockStart)
{
    const auto song = MidiSong::fromMidiFile (twoTrackFile());
    SongPlayHead head (song.getTempoMap(), 48000.0);

    head.setPosition (48000);   // 1 s: 120 BPM, beat 2
    auto position = head.getPosition();
    ASSERT_TRUE (position.hasValue());
    EXPECT_EQ (*position->getBpm(), 120.0);
    EXPECT_DOUBLE_EQ (*position->getPpqPosition(), 2.0);
    EXPECT_TRUE (position->getIsPlaying());
    EXPECT_EQ (position->getTimeSignature()->numerator, 3);

    head.setPosition (3 * 48000);   // 3 s: 60 BPM, beat 5
    position = head.getPosition();
    EXPECT_EQ (*position->getBpm(), 60.0);
    EXPECT_DOUBLE_EQ (*position->getPpqPosition(), 5.0);
    EXPECT_EQ (*position->getTimeInSamples(), 3 * 48000);
}

TEST (MidiSong, RefusesFilesThatAreNotPlayableMidi)
{
    ToolTests::ScratchFolder folder;
    const auto garbage = folder.file ("garbage.mid");
    garbage.replaceWithText ("this is text, not MIDI");

    juce::MemoryOutputStream formatTwo;
    auto file = twoTrackFile();
    ASSERT_TRUE (file.writeTo (formatTwo, 2));
    folder.file ("format2.mid").replaceWithData (formatTwo.getData(), formatTwo.getDataSize());

    juce::MemoryOutputStream whole;
    ASSERT_TRUE (file.writeTo (whole, 1));
    folder.file ("cut.mid").replaceWithData (whole.getData(), whole.getDataSize() / 2);

    for (const auto* name : { "garbage.mid", "format2.mid", "cut.mid", "missing.mid" })
    {
        try
        {
            MidiSong::load (folder.file (name));
            ADD_FAILURE() << name << " was accepted";
        }
        catch (const ToolError& error)
        {
            EXPECT_NE (std::string (error.what()).find (folder.path (name)), std::string::npos) << error.what();
        }
    }
}

// A denominator of 2^40 cannot be read (JUCE would shift an int by 40 bits):
// such a time signature is left out and the one before it stays in force.
TEST (MidiSong, IgnoresATimeSignatureWhoseDenominatorDoesNotFit)
{
    auto file = twoTrackFile();
    juce::MidiMessageSequence metre;
    const juce::uint8 unreadable[] = { 0xff, 0x58, 0x04, 7, 40, 24, 8 };
    const juce::uint8 readable[] = { 0xff, 0x58, 0x04, 5, 30, 24, 8 };
    metre.addEvent (juce::MidiMessage (unreadable, sizeof (unreadable)), 2 * ticks);
    metre.addEvent (juce::MidiMessage (readable, sizeof (readable)), 3 * ticks);
    file.addTrack (metre);

    const auto song = MidiSong::fromMidiFile (file);
    const auto& map = song.getTempoMap();
    EXPECT_EQ (map.getTimeSignatureAt (1.2).numerator, 3) << "3/4 from the start stays";
    EXPECT_EQ (map.getTimeSignatureAt (1.2).denominator, 4);
    EXPECT_EQ (map.getTimeSignatureAt (1.6).numerator, 5);
    EXPECT_EQ (map.getTimeSignatureAt (1.6).denominator, 1 << 30);
}
