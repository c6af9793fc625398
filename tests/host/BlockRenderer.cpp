#include "host/BlockRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace HostTest
{

SignalSummary summarise (const juce::AudioBuffer<float>& audio)
{
    return summarise (audio, 0, audio.getNumChannels());
}

SignalSummary summarise (const juce::AudioBuffer<float>& audio, int firstChannel, int numChannels)
{
    SignalSummary summary;
    for (int channel = firstChannel; channel < firstChannel + numChannels; ++channel)
    {
        const auto* samples = audio.getReadPointer (channel);
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            if (! std::isfinite (samples[i]))
                summary.finite = false;
            else
                summary.peak = std::max (summary.peak, std::abs (samples[i]));
        }
    }
    return summary;
}

juce::Optional<juce::AudioPlayHead::PositionInfo> BlockRenderer::MovingPlayHead::getPosition() const
{
    PositionInfo position;
    position.setTimeInSamples (samplePosition);
    position.setTimeInSeconds (static_cast<double> (samplePosition) / sampleRate);
    position.setIsPlaying (true);
    if (bpm.has_value())
    {
        position.setBpm (*bpm);
        position.setTimeSignature (TimeSignature {});
        position.setPpqPosition (static_cast<double> (samplePosition) / sampleRate * *bpm / 60.0);
    }
    return position;
}

BlockRenderer::BlockRenderer (juce::AudioPluginInstance& instanceToPlay, double sampleRate, int maximumBlockSizeToUse)
    : instance (instanceToPlay), maximumBlockSize (maximumBlockSizeToUse)
{
    playHead.sampleRate = sampleRate;
    instance.setPlayHead (&playHead);
    instance.setRateAndBufferSizeDetails (sampleRate, maximumBlockSize);
    instance.prepareToPlay (sampleRate, maximumBlockSize);
}

BlockRenderer::~BlockRenderer()
{
    instance.releaseResources();
    instance.setPlayHead (nullptr);
}

juce::AudioBuffer<float> BlockRenderer::render (int numBlocks, const std::vector<TimedMidi>& events)
{
    return render (std::vector<int> (static_cast<std::size_t> (numBlocks), maximumBlockSize), events);
}

juce::AudioBuffer<float> BlockRenderer::render (const std::vector<int>& blockSizes, const std::vector<TimedMidi>& events)
{
    const int numChannels = std::max (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
    const int totalSamples = std::accumulate (blockSizes.begin(), blockSizes.end(), 0);

    juce::AudioBuffer<float> output (instance.getTotalNumOutputChannels(), totalSamples);
    juce::AudioBuffer<float> block (numChannels, maximumBlockSize);
    juce::MidiBuffer midi;

    int outputPosition = 0;
    for (int blockIndex = 0; blockIndex < static_cast<int> (blockSizes.size()); ++blockIndex)
    {
        const int numSamples = blockSizes[static_cast<std::size_t> (blockIndex)];
        EXPECT_LE (numSamples, maximumBlockSize);

        midi.clear();
        for (const auto& event : events)
            if (event.block == blockIndex)
                midi.addEvent (event.message, std::min (event.samplePosition, numSamples - 1));

        // Hosts hand over whatever the buffer held before: the plug-in must overwrite it.
        block.setSize (numChannels, numSamples, false, false, true);
        for (int channel = 0; channel < numChannels; ++channel)
            juce::FloatVectorOperations::fill (block.getWritePointer (channel), 0.25f, numSamples);

        instance.processBlock (block, midi);

        for (int channel = 0; channel < output.getNumChannels(); ++channel)
            output.copyFrom (channel, outputPosition, block, channel, 0, numSamples);

        outputPosition += numSamples;
        playHead.samplePosition += numSamples;
    }
    return output;
}

} // namespace HostTest
