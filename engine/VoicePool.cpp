/*
 * Lends out voices from two lists: one owns every object, the other points at those free to take.
 * Acquiring and releasing only move pointers, unless the pool is dry and must grow. All voices
 * render into one shared scratch block, so they are pointed at it again whenever it is resized.
 */
#include "engine/VoicePool.h"

#include "engine/Voice.h"

#include <algorithm>

namespace SamplerEngine
{

// The stride reads scratchSamples, which must therefore stay declared before scratch.
VoicePool::VoicePool() : scratch (2 * scratchSlots * channelStride()) {}
VoicePool::~VoicePool() = default;

void VoicePool::reserve (std::size_t totalVoices, std::size_t samples)
{
    if (samples > scratchSamples)
    {
        scratchSamples = samples;
        // May move the buffer, which would leave the voices' old pointers dangling.
        scratch.assign (2 * scratchSlots * channelStride(), 0.0f);
        for (auto& voice : voices)
            useScratchSlot (*voice, 0);
    }

    idle.reserve (std::max (totalVoices, voices.size()));
    while (voices.size() < totalVoices)
        idle.push_back (grow());
    countIdle();
}

std::vector<std::unique_ptr<Voice>> VoicePool::makeVoices (std::size_t count)
{
    std::vector<std::unique_ptr<Voice>> made;
    made.reserve (count);
    while (made.size() < count)
        made.push_back (std::make_unique<Voice>());
    return made;
}

void VoicePool::adopt (std::vector<std::unique_ptr<Voice>> made)
{
    const auto total = voices.size() + made.size();
    voices.reserve (total);
    idle.reserve (std::max (total, idle.capacity()));
    for (auto& voice : made)
    {
        // Taken before the move below empties the pointer.
        idle.push_back (voice.get());
        add (std::move (voice));
    }
    countIdle();
}

void VoicePool::add (std::unique_ptr<Voice> voice)
{
    useScratchSlot (*voice, 0);
    voices.push_back (std::move (voice));
    numVoices.store (voices.size(), std::memory_order_relaxed);
}

Voice* VoicePool::grow()
{
    add (std::make_unique<Voice>());
    // Doubling spares later growth: 257 voices reserve 514 entries.
    if (idle.capacity() < voices.size())
        idle.reserve (voices.size() * 2);
    return voices.back().get();
}

void VoicePool::useScratchSlot (Voice& voice, std::size_t slot) noexcept
{
    auto* left = scratch.data() + 2 * slot * channelStride();
    voice.useScratch (left, left + channelStride(), scratchSamples);
}

Voice* VoicePool::acquire()
{
    if (idle.empty())
        return grow();   // dry: the note still plays; the object stays in the pool

    auto* voice = idle.back();
    idle.pop_back();
    countIdle();
    return voice;
}

void VoicePool::release (Voice* voice) noexcept
{
    // Release a voice once per acquire: listed twice, it could be handed to two notes.
    idle.push_back (voice);   // within capacity, see grow()
    countIdle();
}

} // namespace SamplerEngine
