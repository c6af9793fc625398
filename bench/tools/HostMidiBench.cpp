// A flood of host MIDI in one block: 10 000 note events (note-ons and their
// note-offs over all sixteen channels) through PluginProcessor::processBlock
// into a multi without zones, so the figure is the decoding and queueing of
// the events, not the voices. Once played directly, once through a relay of
// the kind the editor's keyboard attaches (attached afresh between blocks,
// outside the timing, which empties its hand-over queue: what the message
// thread does with the notes is not the audio thread's time).
#include "plugin/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

namespace
{
    constexpr int eventsPerBlock = 10000;
    constexpr int blockSize = 512;

    /** Passes every host note on, as the editor's keyboard does for keys the mouse does not hold. */
    struct PassingRelay : SamplerGUI::HostNoteRelay
    {
        bool relayHostNoteOn (int, int, float) noexcept override { return true; }
        bool relayHostNoteOff (int, int, float) noexcept override { return true; }
    };

    juce::MidiBuffer makeFlood()
    {
        juce::MidiBuffer midi;
        for (int index = 0; index < eventsPerBlock; ++index)
        {
            const int pair = index / 2;
            const int channel = pair % 16 + 1;
            const int note = (pair / 16) % 128;
            const int offset = index * blockSize / eventsPerBlock;
            if (index % 2 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) 100), offset);
            else
                midi.addEvent (juce::MidiMessage::noteOff (channel, note), offset);
        }
        return midi;
    }

    void hostMidiFlood (benchmark::State& state)
    {
        static const juce::ScopedJuceInitialiser_GUI juceRunning;   // the processor starts a timer
        const bool withRelay = state.range (0) != 0;
        PluginProcessor processor;
        processor.prepareToPlay (48000.0, blockSize);
        juce::AudioBuffer<float> buffer (2 * PluginProcessor::numOutputBuses, blockSize);
        PassingRelay relay;
        juce::MidiKeyboardState relayState;
        if (withRelay)
            processor.attachRelay (relay, relayState);

        const auto flood = makeFlood();
        for (auto _ : state)
        {
            state.PauseTiming();
            auto midi = flood;
            state.ResumeTiming();
            processor.processBlock (buffer, midi);
            if (withRelay)
            {
                state.PauseTiming();
                processor.attachRelay (relay, relayState);
                state.ResumeTiming();
            }
        }
        state.SetItemsProcessed (state.iterations() * eventsPerBlock);
        if (withRelay)
            processor.detachRelay();
    }
}

BENCHMARK (hostMidiFlood)->ArgName ("relay")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->UseRealTime();
