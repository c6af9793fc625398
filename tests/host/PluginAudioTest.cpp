// A multi with zones on several parts, routed to several output buses, given
// to the hosted plug-in as host state and played through the host interface.
#include "host/BlockRenderer.h"
#include "host/HostedPlugin.h"
#include "host/TestMulti.h"

#include "engine/model/Multi.h"
#include "engine/model/Part.h"

#include <gtest/gtest.h>

namespace
{
    using namespace HostTest;
    using SamplerEngine::PlayMode;
    using juce::MidiMessage;

    constexpr double sampleRate = 48000.0;   // the waves' rate too: a note on its root key reads one frame per sample
    constexpr int blockSize = 256;            // a multiple of the 128-sample control period
    constexpr int numBlocks = 16;

    /** One zone of the multi, and when the notes played on it should sound. */
    struct ZoneCase
    {
        const char* name;
        int part;
        int bus;
        int lowKey, highKey, rootKey;
        PlayMode mode;
        int cycles, periodFrames;
        double level;
        int note;                     // played at velocity 127: the level is the wave's
        int noteOnBlock, noteOffBlock;
        int firstSoundingBlock, endSoundingBlock;   // sounding blocks [first, end)
        double periodSamples;         // of the sound: the wave's period over the note's step
    };

    const ZoneCase zoneCases[] = {
        // Loop, default envelope (release 0): the note-off block is already silent.
        { "looped lead, an octave up", 0, 0, 60, 72, 60, PlayMode::Loop, 40, 96, 0.5, 72, 2, 12, 2, 12, 48.0 },
        // Shot ignores the note-off and stops with its wave: 2000 frames from the
        // start of block 4 end inside block 11, which sounds up to that end.
        { "one-shot on its root", 3, 2, 40, 50, 45, PlayMode::Shot, 31, 64, 0.25, 45, 4, 5, 4, 12, 64.0 },
        // LoopUntilRelease ends at the first sample after the note-off.
        { "held pad, an octave down", 9, 7, 30, 90, 60, PlayMode::LoopUntilRelease, 20, 120, 0.125, 48, 6, 9, 6, 9, 240.0 },
    };

    std::unique_ptr<SamplerEngine::Multi> makeMulti()
    {
        auto multi = std::make_unique<SamplerEngine::Multi>();
        for (const auto& zoneCase : zoneCases)
        {
            auto wave = makeSineWave (zoneCase.cycles, zoneCase.periodFrames, zoneCase.level, zoneCase.mode != PlayMode::Shot);
            multi->getPart (static_cast<std::size_t> (zoneCase.part))
                ->addZone (makeZone (std::move (wave), zoneCase.lowKey, zoneCase.highKey, zoneCase.rootKey, zoneCase.mode, zoneCase.bus));
        }
        return multi;
    }

    std::vector<TimedMidi> makeNotes()
    {
        std::vector<TimedMidi> events {
            // Around the zones but outside them, and on a part without zones: nothing sounds.
            { 0, 0, MidiMessage::noteOn (1, 59, (juce::uint8) 127) },
            { 0, 10, MidiMessage::noteOn (1, 73, (juce::uint8) 127) },
            { 0, 20, MidiMessage::noteOn (4, 51, (juce::uint8) 127) },
            { 0, 30, MidiMessage::noteOn (4, 39, (juce::uint8) 127) },
            { 0, 40, MidiMessage::noteOn (10, 29, (juce::uint8) 127) },
            { 0, 50, MidiMessage::noteOn (2, 60, (juce::uint8) 127) },
            { 1, 0, MidiMessage::noteOff (1, 59) },
            { 1, 0, MidiMessage::noteOff (1, 73) },
            { 1, 0, MidiMessage::noteOff (4, 51) },
            { 1, 0, MidiMessage::noteOff (4, 39) },
            { 1, 0, MidiMessage::noteOff (10, 29) },
            { 1, 0, MidiMessage::noteOff (2, 60) },
            // A note outside the range while a zone's note sounds adds nothing either.
            { 7, 100, MidiMessage::noteOn (1, 74, (juce::uint8) 127) },
            { 14, 0, MidiMessage::noteOff (1, 74) },
        };
        for (const auto& zoneCase : zoneCases)
        {
            // At block starts, so whole blocks sound (timing inside a block: PluginStateAudio).
            events.push_back ({ zoneCase.noteOnBlock, 0, MidiMessage::noteOn (zoneCase.part + 1, zoneCase.note, (juce::uint8) 127) });
            events.push_back ({ zoneCase.noteOffBlock, 0, MidiMessage::noteOff (zoneCase.part + 1, zoneCase.note) });
        }
        return events;
    }

    std::unique_ptr<juce::AudioPluginInstance> makeInstanceWithState (HostedPlugin& plugin, const juce::MemoryBlock& state)
    {
        auto instance = plugin.createInstanceOrFail (sampleRate, blockSize);
        if (instance != nullptr)
            instance->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
        return instance;
    }
}

TEST (PluginAudio, NotesSoundOnTheirZonesBusesAtTheirTimesAndNowhereElse)
{
    HostedPlugin plugin;
    const auto instance = makeInstanceWithState (plugin, hostStateOf (*makeMulti()));
    ASSERT_NE (instance, nullptr);
    ASSERT_EQ (instance->getTotalNumOutputChannels(), 16);

    BlockRenderer renderer (*instance, sampleRate, blockSize);
    const auto audio = renderer.render (numBlocks, makeNotes());
    EXPECT_TRUE (summarise (audio).finite);

    for (int bus = 0; bus < 8; ++bus)
    {
        SCOPED_TRACE ("bus " + std::to_string (bus));
        const ZoneCase* routed = nullptr;
        for (const auto& zoneCase : zoneCases)
            if (zoneCase.bus == bus)
                routed = &zoneCase;

        if (routed == nullptr)
        {
            EXPECT_EQ (busPeak (audio, bus, 0, audio.getNumSamples()), 0.0f);
            continue;
        }

        SCOPED_TRACE (routed->name);
        for (int block = 0; block < numBlocks; ++block)
        {
            SCOPED_TRACE ("block " + std::to_string (block));
            const float peak = busPeak (audio, bus, block * blockSize, blockSize);
            if (block >= routed->firstSoundingBlock && block < routed->endSoundingBlock)
                EXPECT_NEAR (peak, routed->level, 1.0e-3);
            else
                EXPECT_EQ (peak, 0.0f);
        }

        const double period = measurePeriod (audio, bus, routed->firstSoundingBlock * blockSize, routed->endSoundingBlock * blockSize);
        EXPECT_NEAR (period, routed->periodSamples, routed->periodSamples * 0.01);

        // Pan centre: both sides carry the same signal.
        for (int i = 0; i < audio.getNumSamples(); i += 7)
            ASSERT_EQ (audio.getSample (bus * 2, i), audio.getSample (bus * 2 + 1, i)) << "sample " << i;
    }
}
