#include "engine/VoicePool.h"

#include "engine/Voice.h"

namespace SamplerEngine
{

VoicePool::VoicePool() = default;
VoicePool::~VoicePool() = default;

void VoicePool::reserve (std::size_t totalVoices, std::size_t samples)
{
    if (samples > scratchSamples)
    {
        scratchSamples = samples;
        for (auto& voice : voices)
            voice->reserveScratch (scratchSamples);
    }

    idle.reserve (std::max (totalVoices, voices.size()));
    while (voices.size() < totalVoices)
        idle.push_back (grow (scratchSamples));
}

Voice* VoicePool::grow (std::size_t samples)
{
    auto voice = std::make_unique<Voice>();
    voice->reserveScratch (samples);
    voices.push_back (std::move (voice));
    if (idle.capacity() < voices.size())
        idle.reserve (voices.size() * 2);
    return voices.back().get();
}

Voice* VoicePool::acquire()
{
    if (idle.empty())
        return grow (scratchSamples);   // dry: the note still plays; the object stays in the pool

    auto* voice = idle.back();
    idle.pop_back();
    return voice;
}

void VoicePool::release (Voice* voice) noexcept
{
    idle.push_back (voice);   // within capacity, see grow()
}

} // namespace SamplerEngine
