#include "host/InProcessEngine.h"

#include "engine/core/BusBuffer.h"
#include "engine/instrument/Instrument.h"
#include "engine/model/Multi.h"

namespace HostTest
{

namespace
{
    constexpr int numBuses = 8;

    /** Notes at their sample of the block. JUCE's VST3 host sends pitch wheel
        and controllers as parameter changes at the block's start, and the
        plug-in turns those into MIDI there, ahead of the block's notes: the
        block's pitch bends and controllers go first, at offset 0. */
    void queue (SamplerEngine::Instrument& instrument, const juce::MidiMessage& message, int samplePosition)
    {
        const int part = message.getChannel() - 1;
        const auto offset = static_cast<std::uint32_t> (samplePosition);
        if (message.isNoteOn())
            instrument.queueHostNoteOn (part, message.getNoteNumber(), message.getVelocity(), offset);
        else if (message.isNoteOff())
            instrument.queueHostNoteOff (part, message.getNoteNumber(), offset);
        else if (message.isPitchWheel())
            instrument.queueHostPitchBend (part, message.getPitchWheelValue() / 16383.0 * 2.0 - 1.0);
        else if (message.isController())
            instrument.queueHostController (part, message.getControllerNumber(), message.getControllerValue() / 127.0);
    }

    bool isControl (const juce::MidiMessage& message)
    {
        return message.isPitchWheel() || message.isController();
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
        for (const bool controls : { true, false })
            for (const auto& event : events)
                if (event.block == block && isControl (event.message) == controls)
                    queue (instrument, event.message, event.samplePosition);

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
