#include "engine/model/ParallelRender.h"

#include "engine/model/Part.h"
#include "engine/voice/FilterMix.h"
#include "engine/voice/Voice.h"
#include "engine/voice/VoiceGroup.h"
#include "engine/voice/VoicePool.h"

#include <algorithm>
#include <array>

namespace SamplerEngine
{

namespace
{
    constexpr std::size_t groupSize = VoiceGroup::capacity;
}

ParallelRender::ParallelRender (std::size_t voices)
    : alive (std::make_unique<bool[]> (std::max<std::size_t> (voices, 1))),
      outputs (outputSamples)
{
    entries.reserve (std::max<std::size_t> (voices, 1));
    parallel.reserve (std::max<std::size_t> (voices, 1));
}

bool ParallelRender::render (const std::vector<std::unique_ptr<Part>>& parts, VoicePool& voicePool, BusTable& buses,
                             double rate, double blockTempo, RenderWorkers& workers, bool& someEnded) noexcept
{
    if (workers.getNumThreads() < 2 || workers.getNumThreads() > voicePool.getScratchThreads())
        return false;

    std::size_t total = 0;
    for (const auto& part : parts)
        total += part->getNumVoices();
    if (total < minVoices || total > entries.capacity())
        return false;

    // 1. The list, in the order a single thread renders (and the draws come).
    entries.clear();
    std::size_t length = 0;
    for (const auto& part : parts)
        for (auto* voice : part->getVoices())
        {
            auto* bus = Part::outputBusOf (*voice, buses);
            if (bus != nullptr)
            {
                const auto samples = static_cast<std::size_t> (std::max<std::int64_t> (bus->numSamples, 0));
                if (length != 0 && samples != length)
                    return false;   // buses of several lengths: one thread (settings taken so far stay current)
                length = samples;
            }
            entries.push_back ({ voice, bus, bus != nullptr && voice->takeLfoSettingsAhead() });
        }
    if (length < minSamples || length > voicePool.getScratchSamples() || 2 * length * groupSize > outputs.size())
    {
        // The settings just taken are the block's: the single thread's render uses them as they are.
        return false;
    }

    ++parallelBlocks;
    pool = &voicePool;
    blockLength = length;
    sampleRate = rate;
    tempo = blockTempo;

    for (const auto& part : parts)
        someEnded = part->takeEndedOutsideRender() || someEnded;

    // 2 and 3, a round at a time.
    const auto perRound = outputs.size() / (2 * length);
    for (std::size_t first = 0; first < entries.size(); first += perRound)
        renderRound (first, std::min (entries.size(), first + perRound), workers);

    // 4. The ended voices back to the pool, in the single thread's order.
    std::size_t first = 0;
    for (const auto& part : parts)
    {
        const auto count = part->getNumVoices();
        someEnded = part->dropVoices (alive.get() + first) || someEnded;
        first += count;
    }
    return true;
}

void ParallelRender::renderRound (std::size_t first, std::size_t end, RenderWorkers& workers) noexcept
{
    roundStart = first;
    roundEnd = end;
    parallel.clear();
    for (auto e = first; e < end; ++e)
    {
        alive[e] = false;
        if (entries[e].bus != nullptr && ! entries[e].drawsRandom)
            parallel.push_back (static_cast<std::uint32_t> (e));
    }

    phase = Phase::voices;
    workers.begin (*this, (parallel.size() + groupSize - 1) / groupSize);
    // The voices that draw, here and in list order, while the workers render the rest.
    for (auto e = first; e < end; ++e)
        if (entries[e].drawsRandom)
        {
            const auto index = static_cast<std::uint32_t> (e);
            renderGroup (&index, 1, 0);
        }
    workers.finish();

    // Sample ranges of a few cache lines each, a couple per thread.
    phase = Phase::sums;
    const auto threads = workers.getNumThreads();
    sumStretch = std::max<std::size_t> (64, ((blockLength + 2 * threads - 1) / (2 * threads) + 15) / 16 * 16);
    workers.run (*this, (blockLength + sumStretch - 1) / sumStretch);
}

void ParallelRender::renderGroup (const std::uint32_t* indices, std::size_t count, std::size_t thread) noexcept
{
    std::array<Voice*, groupSize> voices {};
    std::array<float*, groupSize> lefts {}, rights {};
    std::array<bool, groupSize> living {};
    for (std::size_t v = 0; v < count; ++v)
    {
        voices[v] = entries[indices[v]].voice;
        lefts[v] = leftOutput (indices[v]);
        rights[v] = rightOutput (indices[v]);
    }
    VoiceGroup::renderApart (*pool, voices.data(), lefts.data(), rights.data(), living.data(), count,
                             blockLength, sampleRate, tempo, thread * VoicePool::scratchSlots);
    for (std::size_t v = 0; v < count; ++v)
        alive[indices[v]] = living[v];
}

void ParallelRender::runTask (std::size_t task, std::size_t thread) noexcept
{
    if (phase == Phase::voices)
    {
        const auto first = task * groupSize;
        renderGroup (parallel.data() + first, std::min (groupSize, parallel.size() - first), thread);
        return;
    }

    // Every sample of the range receives the round's voices in list order.
    const auto begin = task * sumStretch;
    const auto count = std::min (sumStretch, blockLength - begin);
    for (auto e = roundStart; e < roundEnd; ++e)
        if (auto* bus = entries[e].bus)
        {
            FilterMix::addInto (bus->channels[0] + begin, leftOutput (e) + begin, count);
            FilterMix::addInto (bus->channels[1] + begin, rightOutput (e) + begin, count);
        }
}

} // namespace SamplerEngine
