// Blocks rendered through the host interface. With no zones in any part the
// instrument must answer every kind of MIDI with exact silence on all sixteen
// channels, whatever the buffers held before, the rate, the block sizes and
// the bus layout the host chooses.
#include "host/BlockRenderer.h"
#include "host/HostedPlugin.h"

#include <gtest/gtest.h>

namespace
{
    using namespace HostTest;
    using juce::MidiMessage;

    /** Notes, note-offs of every form, pitch bend extremes, controllers and
        messages the instrument ignores, over all sixteen channels and at
        scattered sample positions. */
    std::vector<TimedMidi> busyMidi()
    {
        std::vector<TimedMidi> events {
            { 0, 0, MidiMessage::noteOn (1, 60, (juce::uint8) 100) },
            { 0, 17, MidiMessage::noteOn (16, 127, (juce::uint8) 1) },
            { 0, 40, MidiMessage::controllerEvent (3, 1, 127) },
            { 0, 90, MidiMessage::pitchWheel (1, 8192) },
            { 1, 0, MidiMessage::pitchWheel (1, 0) },
            { 1, 3, MidiMessage::pitchWheel (2, 16383) },
            { 1, 5, MidiMessage::controllerEvent (1, 64, 127) },
            { 1, 9, MidiMessage::controllerEvent (1, 7, 0) },
            { 1, 11, MidiMessage::noteOn (1, 60, (juce::uint8) 0) },        // velocity 0: a note-off
            { 1, 12, MidiMessage::noteOff (5, 40) },                         // never switched on
            { 2, 0, MidiMessage::noteOn (2, 64, (juce::uint8) 127) },
            { 2, 1, MidiMessage::noteOn (2, 64, (juce::uint8) 64) },         // held note again
            { 2, 2, MidiMessage::noteOff (2, 64, (juce::uint8) 30) },
            { 2, 4, MidiMessage::programChange (4, 12) },
            { 2, 6, MidiMessage::channelPressureChange (4, 90) },
            { 2, 7, MidiMessage::aftertouchChange (4, 61, 90) },
            { 3, 0, MidiMessage::allNotesOff (1) },
            { 3, 1, MidiMessage::allControllersOff (2) },
        };
        for (int channel = 1; channel <= 16; ++channel)
        {
            events.push_back ({ 4, channel, MidiMessage::noteOn (channel, 20 + channel * 5, (juce::uint8) (channel * 7)) });
            events.push_back ({ 4, channel, MidiMessage::controllerEvent (channel, 1, channel * 8 - 1) });
            events.push_back ({ 6, channel * 2, MidiMessage::noteOff (channel, 20 + channel * 5) });
        }
        events.push_back ({ 7, 0, MidiMessage::controllerEvent (1, 64, 0) });
        return events;
    }

    void expectExactSilence (const juce::AudioBuffer<float>& audio)
    {
        ASSERT_EQ (audio.getNumChannels(), 16);
        for (int bus = 0; bus < 8; ++bus)
        {
            const auto summary = summarise (audio, bus * 2, 2);
            EXPECT_TRUE (summary.finite) << "bus " << bus;
            EXPECT_EQ (summary.peak, 0.0f) << "bus " << bus;
        }
    }

    struct RenderCase
    {
        const char* name;
        double sampleRate;
        int maximumBlockSize;
        std::vector<int> blockSizes;   // empty: ten blocks of the maximum size
        std::optional<double> tempo;
    };

    void PrintTo (const RenderCase& renderCase, std::ostream* stream) { *stream << renderCase.name; }

    class PluginRender : public testing::TestWithParam<RenderCase> {};
}

TEST_P (PluginRender, MidiWithoutZonesGivesExactSilence)
{
    const auto& renderCase = GetParam();
    HostedPlugin plugin;
    const auto instance = plugin.createInstanceOrFail (renderCase.sampleRate, renderCase.maximumBlockSize);
    ASSERT_NE (instance, nullptr);

    BlockRenderer renderer (*instance, renderCase.sampleRate, renderCase.maximumBlockSize);
    renderer.setTempo (renderCase.tempo);
    const auto audio = renderCase.blockSizes.empty() ? renderer.render (10, busyMidi())
                                                     : renderer.render (renderCase.blockSizes, busyMidi());
    expectExactSilence (audio);
}

INSTANTIATE_TEST_SUITE_P (RatesAndBlocks, PluginRender, testing::Values (
    RenderCase { "At44100In512", 44100.0, 512, {}, 120.0 },
    RenderCase { "At48000In480WithoutTempo", 48000.0, 480, {}, std::nullopt },
    RenderCase { "At48000InUnevenBlocks", 48000.0, 1024, { 1024, 1, 37, 128, 1024, 300, 2, 999, 64, 1024 }, 97.5 },
    RenderCase { "At44100InSmallBlocks", 44100.0, 64, { 64, 64, 63, 1, 64, 64, 64, 32, 32, 64 }, 240.0 }),
    [] (const testing::TestParamInfo<RenderCase>& info) { return std::string (info.param.name); });

TEST (PluginRender, ReprepareAtAnotherRateKeepsRendering)
{
    HostedPlugin plugin;
    const auto instance = plugin.createInstanceOrFail (44100.0, 512);
    ASSERT_NE (instance, nullptr);

    for (const double sampleRate : { 44100.0, 48000.0, 44100.0 })
    {
        SCOPED_TRACE (sampleRate);
        BlockRenderer renderer (*instance, sampleRate, 512);
        expectExactSilence (renderer.render (8, busyMidi()));
    }
}

namespace
{
    using Set = juce::AudioChannelSet;

    struct LayoutCase
    {
        const char* name;
        Set main;
        bool auxiliariesEnabled;
        bool accepted;
    };

    juce::AudioProcessor::BusesLayout makeLayout (const LayoutCase& layoutCase)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (layoutCase.main);
        for (int bus = 1; bus < 8; ++bus)
            layout.outputBuses.add (layoutCase.auxiliariesEnabled ? Set::stereo() : Set::disabled());
        return layout;
    }
}

TEST (PluginRender, HostLayoutsAreJudgedByTheMainBusOnly)
{
    const LayoutCase cases[] = {
        { "all stereo", Set::stereo(), true, true },
        { "mono main", Set::mono(), true, true },
        { "main only", Set::stereo(), false, true },
        { "mono main only", Set::mono(), false, true },
        { "quadraphonic main", Set::quadraphonic(), true, false },
    };

    HostedPlugin plugin;
    for (const auto& layoutCase : cases)
    {
        SCOPED_TRACE (layoutCase.name);
        const auto instance = plugin.createInstanceOrFail (44100.0, 256);
        ASSERT_NE (instance, nullptr);

        const auto layout = makeLayout (layoutCase);
        EXPECT_EQ (instance->setBusesLayout (layout), layoutCase.accepted);
        if (layoutCase.accepted)
            EXPECT_EQ (instance->getBusesLayout(), layout);

        BlockRenderer renderer (*instance, 44100.0, 256);
        const auto audio = renderer.render (6, busyMidi());
        EXPECT_EQ (audio.getNumChannels(), instance->getTotalNumOutputChannels());
        const auto summary = summarise (audio);
        EXPECT_TRUE (summary.finite);
        EXPECT_EQ (summary.peak, 0.0f);
    }
}
