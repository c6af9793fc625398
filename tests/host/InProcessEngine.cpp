#include "host/InProcessEngine.h"

#include "engine/BusBuffer.h"
#include "engine/Instrument.h"
#include "engine/Multi.h"

namespace HostTest
{

namespace
{
    constexpr int numBuses = 8;

    void queue (SamplerEngine::Instrument& instrument, const juce::MidiMessage& message)
    {
        const int part = message.getChannel() - 1;
        if (message.isNoteOn())
            instrument.queueHostNoteOn (part, message.getNoteNumber(), message.getVelocity());
        else if (message.isNoteOff())
            instrument.queueHostNoteOff (part, message.getNoteNumber());
        else if (message.isPitchWheel())
            instrument.queueHostPitchBend (part, message.getPitchWheelValue() / 16383.0 * 2.0 - 1.0);
        else if (message.isController())
            instrument.queueHostController (part, message.getControllerNumber(), message.getControllerValue() / 127.0);
    }
}

juce::AudioBuffer<float> renderInProcess (std::unique_ptr<SamplerEngine::Multi> multi, double sampleRate, int blockSize,
                                          int numBlocks, const std::vector<TimedMidi>& events, double tempo)
{
    SamplerEngine::Instrument instrument;
    instrument.prepare (sampleRate, blockSize);
    instrument.setMulti (std::move (multi));

    juce::AudioBuffer<float> output (numBuses * 2, numBlocks * blockSize);
    output.clear();
    SamplerEngine::BusTable buses (numBuses);

    for (int block = 0; block < numBlocks; ++block)
    {
        instrument.beginBlock();
        for (const auto& event : events)
            if (event.block == block)
                queue (instrument, event.message);

        for (int bus = 0; bus < numBuses; ++bus)
        {
            auto& entry = buses[static_cast<std::size_t> (bus)];
            entry.deactivate();
            entry.active = true;
            entry.numSamples = blockSize;
            entry.channels.push_back (output.getWritePointer (bus * 2, block * blockSize));
            entry.channels.push_back (output.getWritePointer (bus * 2 + 1, block * blockSize));
        }

        const juce::ScopedNoDenormals noDenormals;
        instrument.renderBlock (buses, tempo);
    }
    return output;
}

} // namespace HostTest
