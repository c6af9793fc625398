#include "engine/voice/VoicePool.h"

#include "engine/voice/Voice.h"

#include <algorithm>

namespace SamplerEngine
{

VoicePool::VoicePool() : scratch (2 * scratchSlots * channelStride()) {}
VoicePool::~VoicePool() = default;

void VoicePool::reserve (std::size_t totalVoices, std::size_t samples)
{
    if (samples > scratchSamples)
    {
        scratchSamples = samples;
        scratch.assign (2 * scratchSlots * scratchThreads * channelStride(), 0.0f);
        for (auto& voice : voices)
            useScratchSlot (*voice, 0);
        for (auto& batch : adoptedBatches)
            for (auto& voice : batch)
                useScratchSlot (*voice, 0);
    }

    while (getNumVoices() < totalVoices)
        pushIdle (grow());
}

void VoicePool::reserveScratchThreads (std::size_t threads)
{
    if (threads <= scratchThreads)
        return;
    // The storage moves: every voice is pointed at the new first slot.
    scratch.resize (2 * scratchSlots * threads * channelStride(), 0.0f);
    scratchThreads = threads;
    for (auto& voice : voices)
        useScratchSlot (*voice, 0);
    for (auto& batch : adoptedBatches)
        for (auto& voice : batch)
            useScratchSlot (*voice, 0);
}

VoicePool::Batch VoicePool::makeBatch (std::size_t count) const
{
    Batch batch;
    auto& made = batch.owner.emplace_front();
    made.reserve (count);
    while (made.size() < count)
    {
        made.push_back (std::make_unique<Voice>());
        const_cast<VoicePool*> (this)->useScratchSlot (*made.back(), 0);
    }
    // Linked idle in advance: joining the pool is then one splice.
    for (std::size_t i = 1; i < made.size(); ++i)
        made[i - 1]->nextIdle = made[i].get();
    batch.count = made.size();
    return batch;
}

void VoicePool::adopt (Batch batch) noexcept
{
    if (batch.count == 0)
        return;
    auto& made = batch.owner.front();
    made.back()->nextIdle = idleHead;
    idleHead = made.front().get();
    idleCount += batch.count;
    adoptedBatches.splice_after (adoptedBatches.before_begin(), batch.owner);
    countVoices (batch.count);
    numIdle.store (idleCount, std::memory_order_relaxed);
}

void VoicePool::add (std::unique_ptr<Voice> voice)
{
    useScratchSlot (*voice, 0);
    voices.push_back (std::move (voice));
    countVoices (1);
}

Voice* VoicePool::grow()
{
    add (std::make_unique<Voice>());
    return voices.back().get();
}

void VoicePool::useScratchSlot (Voice& voice, std::size_t slot) noexcept
{
    auto* left = scratch.data() + 2 * slot * channelStride();
    voice.useScratch (left, left + channelStride(), scratchSamples);
}

void VoicePool::pushIdle (Voice* voice) noexcept
{
    voice->nextIdle = idleHead;
    idleHead = voice;
    numIdle.store (++idleCount, std::memory_order_relaxed);
}

Voice* VoicePool::acquire()
{
    if (idleHead == nullptr)
        return grow();   // dry: the note still plays; the object stays in the pool

    auto* voice = idleHead;
    idleHead = voice->nextIdle;
    voice->nextIdle = nullptr;
    numIdle.store (--idleCount, std::memory_order_relaxed);
    return voice;
}

void VoicePool::release (Voice* voice) noexcept
{
    pushIdle (voice);
}

} // namespace SamplerEngine
