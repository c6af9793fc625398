#include "engine/VoicePool.h"

#include "engine/Voice.h"

#include <algorithm>

namespace SamplerEngine
{

VoicePool::VoicePool()
    : scratchLeft (defaultScratchSamples), scratchRight (defaultScratchSamples)
{
}
VoicePool::~VoicePool() = default;

void VoicePool::reserve (std::size_t totalVoices, std::size_t samples)
{
    if (samples > scratchSamples)
    {
        scratchSamples = samples;
        scratchLeft.assign (scratchSamples, 0.0f);
        scratchRight.assign (scratchSamples, 0.0f);
        for (auto& voice : voices)
            voice->useScratch (scratchLeft.data(), scratchRight.data(), scratchSamples);
    }

    idle.reserve (std::max (totalVoices, voices.size()));
    while (voices.size() < totalVoices)
        idle.push_back (grow());
}

Voice* VoicePool::grow()
{
    auto voice = std::make_unique<Voice>();
    voice->useScratch (scratchLeft.data(), scratchRight.data(), scratchSamples);
    voices.push_back (std::move (voice));
    if (idle.capacity() < voices.size())
        idle.reserve (voices.size() * 2);
    return voices.back().get();
}

Voice* VoicePool::acquire()
{
    if (idle.empty())
        return grow();   // dry: the note still plays; the object stays in the pool

    auto* voice = idle.back();
    idle.pop_back();
    return voice;
}

void VoicePool::release (Voice* voice) noexcept
{
    idle.push_back (voice);   // within capacity, see grow()
}

} // namespace SamplerEngine
