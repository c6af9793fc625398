#pragma once

#include "host/BlockRenderer.h"

#include <memory>

namespace SamplerEngine
{
class Multi;
}

namespace HostTest
{

/** Plays a multi with the engine library linked into this process, driven the
    way the processor drives it: every event of a block queued before the
    block renders, notes at their sample of the block and pitch wheel and
    controllers at its start (as JUCE's VST3 host delivers them), decoded as
    the processor decodes them, denormals flushed. What the hosted plug-in renders from the
    same multi's document must match it sample for sample. Returns the eight
    stereo buses as sixteen channels, like the hosted instance's output. */
juce::AudioBuffer<float> renderInProcess (std::unique_ptr<SamplerEngine::Multi> multi, double sampleRate, int blockSize,
                                          int numBlocks, const std::vector<TimedMidi>& events, double tempo);

} // namespace HostTest
