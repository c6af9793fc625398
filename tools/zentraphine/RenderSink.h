#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace ZentraphineTool
{

/** Where the blocks of an offline render go. A block holds the processor's
    whole output: two channels (left, right) per output bus, in bus order. */
class RenderSink
{
public:
    virtual ~RenderSink() = default;
    virtual void write (const juce::AudioBuffer<float>& busChannels, int numSamples) = 0;
};

} // namespace ZentraphineTool
