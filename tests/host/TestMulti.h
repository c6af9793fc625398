#pragma once

#include "engine/zone/Zone.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <memory>

namespace SamplerEngine
{
class Multi;
}

namespace HostTest
{

/** A 16-bit stereo sine, both channels alike, of `cycles` whole cycles of
    `periodFrames` frames each, peaking at `level` (a period that is a multiple
    of 4 reaches the peak exactly). The wave holds one frame more than the
    cycles; looped, its loop runs over all the cycles, so it repeats without a
    seam. */
std::unique_ptr<SamplerEngine::WaveFile> makeSineWave (int cycles, int periodFrames, double level, bool looped,
                                                       std::uint32_t sampleRate = 48000);

/** A 16-bit stereo wave holding `value` (a 16-bit sample) in every frame, looped over all of them. */
std::unique_ptr<SamplerEngine::WaveFile> makeConstantWave (std::uint32_t frames, std::int16_t value, std::uint32_t sampleRate = 48000);

/** A zone over [lowKey, highKey] rooted at rootKey, playing the wave in the mode into the output bus. */
std::unique_ptr<SamplerEngine::Zone> makeZone (std::unique_ptr<SamplerEngine::WaveFile> wave, int lowKey, int highKey, int rootKey,
                                               SamplerEngine::PlayMode mode, int outputBus);

/** The host's state chunk that restores the multi: the multi document's text,
    wrapped the way JUCE's VST3 host keeps a component's state. */
juce::MemoryBlock hostStateOf (const SamplerEngine::Multi& multi);

/** The processor's own bytes in an instance's saved state (empty when they cannot be found). */
juce::MemoryBlock processorStateOf (juce::AudioPluginInstance& instance);

/** The peak magnitude of an output bus (both its channels) over samples [start, start + length). */
float busPeak (const juce::AudioBuffer<float>& audio, int bus, int start, int length);

/** Samples per cycle of the left channel of a bus over [start, end), from its
    rising zero crossings; 0 when there are fewer than two. */
double measurePeriod (const juce::AudioBuffer<float>& audio, int bus, int start, int end);

} // namespace HostTest
