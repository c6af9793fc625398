#include "host/TestMulti.h"

#include "host/HostState.h"
#include "engine/model/Multi.h"
#include "engine/documents/DocumentWriter.h"

#include <cmath>
#include <vector>

namespace HostTest
{

std::unique_ptr<SamplerEngine::WaveFile> makeSineWave (int cycles, int periodFrames, double level, bool looped, std::uint32_t sampleRate)
{
    const auto cycleFrames = static_cast<std::uint32_t> (cycles * periodFrames);
    const auto frames = cycleFrames + 1;
    std::vector<std::uint8_t> data;
    data.reserve (frames * 4);
    for (std::uint32_t frame = 0; frame < frames; ++frame)
    {
        const auto value = static_cast<std::int16_t> (std::lround (32767.0 * level * std::sin (juce::MathConstants<double>::twoPi * frame / periodFrames)));
        const auto bits = static_cast<std::uint16_t> (value);
        for (int channel = 0; channel < 2; ++channel)
        {
            data.push_back (static_cast<std::uint8_t> (bits & 0xff));
            data.push_back (static_cast<std::uint8_t> (bits >> 8));
        }
    }
    return std::make_unique<SamplerEngine::WaveFile> (std::uint16_t { 2 }, sampleRate, std::uint16_t { 16 }, frames, std::move (data),
                                                      0, cycleFrames, looped);
}

std::unique_ptr<SamplerEngine::WaveFile> makeConstantWave (std::uint32_t frames, std::int16_t value, std::uint32_t sampleRate)
{
    const auto bits = static_cast<std::uint16_t> (value);
    std::vector<std::uint8_t> data;
    data.reserve (frames * 4);
    for (std::uint32_t i = 0; i < frames * 2; ++i)
    {
        data.push_back (static_cast<std::uint8_t> (bits & 0xff));
        data.push_back (static_cast<std::uint8_t> (bits >> 8));
    }
    return std::make_unique<SamplerEngine::WaveFile> (std::uint16_t { 2 }, sampleRate, std::uint16_t { 16 }, frames, std::move (data),
                                                      0, frames - 1, true);
}

std::unique_ptr<SamplerEngine::Zone> makeZone (std::unique_ptr<SamplerEngine::WaveFile> wave, int lowKey, int highKey, int rootKey,
                                               SamplerEngine::PlayMode mode, int outputBus)
{
    auto zone = std::make_unique<SamplerEngine::Zone> ("zone", std::move (wave), lowKey, highKey, 0);
    zone->setBaseNote (rootKey);
    zone->setPlayMode (mode);
    zone->setOutputBus (outputBus);
    return zone;
}

juce::MemoryBlock hostStateOf (const SamplerEngine::Multi& multi)
{
    const auto document = SamplerEngine::writeMultiDocument (multi);
    return HostState::wrapProcessorState (juce::MemoryBlock (document.data(), document.size()));
}

juce::MemoryBlock processorStateOf (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock hostState;
    instance.getStateInformation (hostState);
    return HostState::extractProcessorState (hostState).value_or (juce::MemoryBlock {});
}

float busPeak (const juce::AudioBuffer<float>& audio, int bus, int start, int length)
{
    float peak = 0.0f;
    for (int channel = bus * 2; channel < bus * 2 + 2; ++channel)
        peak = std::max (peak, audio.getMagnitude (channel, start, length));
    return peak;
}

double measurePeriod (const juce::AudioBuffer<float>& audio, int bus, int start, int end)
{
    const auto* samples = audio.getReadPointer (bus * 2);
    int first = -1, last = -1, crossings = 0;
    for (int i = start + 1; i < end; ++i)
    {
        if (samples[i - 1] <= 0.0f && samples[i] > 0.0f)
        {
            if (first < 0)
                first = i;
            last = i;
            ++crossings;
        }
    }
    return crossings < 2 ? 0.0 : static_cast<double> (last - first) / (crossings - 1);
}

} // namespace HostTest
