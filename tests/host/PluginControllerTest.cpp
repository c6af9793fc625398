// Pitch bend and the modulation wheel through the host interface. A VST3 host
// does not pass MIDI controllers as events: JUCE's host turns pitch wheel and
// controller messages into changes of the parameters the plug-in's MIDI
// mapping names, and JUCE's plug-in wrapper turns those back into MIDI for the
// processor. These tests play through that whole path.
#include "host/BlockRenderer.h"
#include "host/HostedPlugin.h"
#include "host/TestMulti.h"
#include "support/TestZones.h"

#include "engine/zone/ModTypes.h"
#include "engine/model/Multi.h"
#include "engine/model/Part.h"

#include <gtest/gtest.h>

namespace
{
    using namespace HostTest;
    using SamplerEngine::ModDestination;
    using SamplerEngine::ModSource;
    using SamplerEngine::PlayMode;
    using juce::MidiMessage;

    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256;
    constexpr int bendBus = 0, steadyBus = 1, wheelBus = 2;
    constexpr float wheelZoneLevel = 0.5f;
    constexpr float pitchBendRangeSemitones = 12.0f;

    /** Part 0 bends, part 1 holds the same ramp zone unbent, part 2 has its
        level turned down by the wheel (ModWheel → Amp, -100 %). */
    std::unique_ptr<SamplerEngine::Multi> makeMulti()
    {
        auto multi = std::make_unique<SamplerEngine::Multi>();
        const TestSupport::WaveSpec ramp { 30000, 48000, 2, 16, 0, -1, true };
        for (const int bus : { bendBus, steadyBus })
        {
            auto zone = TestSupport::makeZone (ramp, PlayMode::Loop, 60);
            zone->setPitchBendRange (pitchBendRangeSemitones);
            zone->setOutputBus (bus);
            multi->getPart (static_cast<std::size_t> (bus))->addZone (std::move (zone));
        }

        auto wheelZone = makeZone (makeConstantWave (1000, 16384), 60, 60, 60, PlayMode::Loop, wheelBus);
        TestSupport::routeSlot (*wheelZone, 0, ModSource::ModWheel, ModDestination::Amp, -100.0);
        multi->getPart (2)->addZone (std::move (wheelZone));
        return multi;
    }

    /** The wave frames read over one block of a ramp zone's bus, first to last,
        in frames per output sample. */
    double measuredStep (const juce::AudioBuffer<float>& audio, int bus, int block)
    {
        const auto first = TestSupport::frameOfLeft (audio.getSample (bus * 2, block * blockSize));
        const auto last = TestSupport::frameOfLeft (audio.getSample (bus * 2, block * blockSize + blockSize - 1));
        EXPECT_GE (first, 0);
        EXPECT_GE (last, 0);
        return static_cast<double> (last - first) / (blockSize - 1);
    }

    double stepForWheel (int wheel)
    {
        const double bend = wheel / 16383.0 * 2.0 - 1.0;
        return std::pow (2.0, pitchBendRangeSemitones * bend / 12.0);
    }

    struct BendCase
    {
        int block;
        int wheel;   // 14-bit pitch wheel value sent on channel 1 at the start of the block
    };

    const BendCase bendCases[] = {
        { 2, 16383 },   // +1: an octave up
        { 4, 0 },       // -1: an octave down
        { 6, 8192 },    // the centre: 6.1e-05, not quite 0
        { 8, 12288 },
        { 10, 1000 },
    };

    struct WheelCase
    {
        int block;
        int channel;
        int value;
        float level;   // of the wheel zone from this block on
    };

    const WheelCase wheelCases[] = {
        { 2, 3, 127, 0.0f },
        { 4, 3, 64, wheelZoneLevel * (1.0f - 64.0f / 127.0f) },
        { 6, 3, 0, wheelZoneLevel },
        { 8, 4, 127, wheelZoneLevel },   // another part's wheel
        { 10, 3, 32, wheelZoneLevel * (1.0f - 32.0f / 127.0f) },
    };

    constexpr int numBlocks = 12;
}

TEST (PluginControllers, PitchBendRetunesAndTheModWheelTurnsDownHeldNotesOfTheirPartOnly)
{
    HostedPlugin plugin;
    const auto instance = plugin.createInstanceOrFail (sampleRate, blockSize);
    ASSERT_NE (instance, nullptr);
    const auto state = hostStateOf (*makeMulti());
    instance->setStateInformation (state.getData(), static_cast<int> (state.getSize()));

    std::vector<TimedMidi> events;
    for (int channel = 1; channel <= 3; ++channel)
        events.push_back ({ 0, 0, MidiMessage::noteOn (channel, 60, (juce::uint8) 127) });
    for (const auto& bend : bendCases)
        events.push_back ({ bend.block, 13, MidiMessage::pitchWheel (1, bend.wheel) });
    for (const auto& wheel : wheelCases)
        events.push_back ({ wheel.block, 29, MidiMessage::controllerEvent (wheel.channel, 1, wheel.value) });

    BlockRenderer renderer (*instance, sampleRate, blockSize);
    const auto audio = renderer.render (numBlocks, events);

    double bentStep = 1.0;
    float wheelLevel = wheelZoneLevel;
    for (int block = 0; block < numBlocks; ++block)
    {
        SCOPED_TRACE ("block " + std::to_string (block));
        for (const auto& bend : bendCases)
            if (bend.block == block)
                bentStep = stepForWheel (bend.wheel);
        for (const auto& wheel : wheelCases)
            if (wheel.block == block)
                wheelLevel = wheel.level;

        EXPECT_NEAR (measuredStep (audio, bendBus, block), bentStep, 1.0 / blockSize);
        EXPECT_NEAR (measuredStep (audio, steadyBus, block), 1.0, 1.0 / blockSize);

        const auto* wheelLeft = audio.getReadPointer (wheelBus * 2, block * blockSize);
        for (int i = 0; i < blockSize; ++i)
            ASSERT_NEAR (wheelLeft[i], wheelLevel, 1.0e-6f) << "sample " << i;
    }
}

namespace
{
    /** A held note on a part, the controllers it gets, and the blocks it sounds in. */
    struct PedalCase
    {
        const char* name;
        int channel;                                // 1-based; the zone plays on bus channel - 1
        std::vector<std::pair<int, MidiMessage>> events;   // block, message (at the block's start)
        int endSoundingBlock;                       // sounds in blocks [0, end)
    };

    std::vector<PedalCase> pedalCases()
    {
        using M = MidiMessage;
        return {
            { "the pedal holds a released note until it lifts", 1,
              { { 0, M::controllerEvent (1, 64, 127) }, { 2, M::noteOff (1, 60) }, { 4, M::controllerEvent (1, 64, 0) } }, 4 },
            { "all notes off releases a held key", 2, { { 2, M::allNotesOff (2) } }, 2 },
            { "all sound off ends a note the pedal holds", 3,
              { { 0, M::controllerEvent (3, 64, 100) }, { 1, M::noteOff (3, 60) }, { 3, M::allSoundOff (3) } }, 3 },
            { "reset controllers lifts the pedal", 4,
              { { 1, M::controllerEvent (4, 64, 64) }, { 2, M::noteOff (4, 60) }, { 5, M::controllerEvent (4, 121, 0) } }, 5 },
            { "a note-off without the pedal ends it", 5, { { 3, M::noteOff (5, 60) } }, 3 },
        };
    }
}

TEST (PluginControllers, SustainPedalAndChannelModeMessagesThroughTheHost)
{
    // Loop zones with the default envelope (release 0): a released note is
    // silent from the block of its release on.
    auto multi = std::make_unique<SamplerEngine::Multi>();
    const auto cases = pedalCases();
    for (const auto& pedal : cases)
        multi->getPart (static_cast<std::size_t> (pedal.channel - 1))
            ->addZone (makeZone (makeConstantWave (1000, 8192), 60, 60, 60, PlayMode::Loop, pedal.channel - 1));

    HostedPlugin plugin;
    const auto instance = plugin.createInstanceOrFail (sampleRate, blockSize);
    ASSERT_NE (instance, nullptr);
    const auto state = hostStateOf (*multi);
    instance->setStateInformation (state.getData(), static_cast<int> (state.getSize()));

    std::vector<TimedMidi> events;
    for (const auto& pedal : cases)
    {
        events.push_back ({ 0, 0, MidiMessage::noteOn (pedal.channel, 60, (juce::uint8) 127) });
        for (const auto& [block, message] : pedal.events)
            events.push_back ({ block, 0, message });
    }

    BlockRenderer renderer (*instance, sampleRate, blockSize);
    const auto audio = renderer.render (8, events);
    for (const auto& pedal : cases)
    {
        SCOPED_TRACE (pedal.name);
        for (int block = 0; block < 8; ++block)
        {
            const float level = busPeak (audio, pedal.channel - 1, block * blockSize, blockSize);
            EXPECT_EQ (level, block < pedal.endSoundingBlock ? 0.25f : 0.0f) << "block " << block;
        }
    }
}
