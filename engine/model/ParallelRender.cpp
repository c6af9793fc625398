#include "engine/model/ParallelRender.h"

#include "engine/core/Avx2Dispatch.h"
#include "engine/model/Part.h"
#include "engine/voice/Voice.h"
#include "engine/voice/VoiceGroup.h"
#include "engine/voice/VoicePool.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

// Every function that takes or returns the wide vectors below is inlined, so
// none passes them across the baseline and AVX2 calling conventions.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace SamplerEngine
{

namespace
{
    static_assert (VoiceGroup::capacity == 8);

    /* The relay's sums (ParallelSumsKernel.inl), twice from the same
       source: sixteen samples of both channels in eight 128-bit vectors on
       baseline x86-64, in four 256-bit ones with AVX2 (compiled without FMA,
       though sums have nothing to contract). */
    namespace Baseline
    {
        using Vector = float __attribute__ ((vector_size (16)));
#include "engine/model/ParallelSumsKernel.inl"
    }

#if ZEN_AVX2_PATHS
#include "engine/core/Avx2CodeBegin.inl"
    namespace Avx2
    {
        using Vector = float __attribute__ ((vector_size (32)));
#include "engine/model/ParallelSumsKernel.inl"
    }
#include "engine/core/Avx2CodeEnd.inl"
#else
    // No AVX2 code on this target: the dispatching below finds the baseline copy under either name.
    namespace Avx2 = Baseline;
#endif
}

ParallelRender::ParallelRender (std::size_t voices)
    : alive (std::make_unique<bool[]> (std::max<std::size_t> (voices, 1))),
      rendered (std::make_unique<bool[]> (std::max<std::size_t> (voices, 1))),
      oneSided (std::make_unique<bool[]> (std::max<std::size_t> (voices, 1))),
      outputs (outputSamples),
      sources (std::make_unique<Source[]> (std::max<std::size_t> (voices, 1))),
      stage (2 * busRoom * maxBlockSamples + 16),
      groupDone (std::make_unique<std::atomic<bool>[]> (std::max<std::size_t> (voices, 1) / groupSize + 1)),
      stageStart (stage.data())
{
    while (reinterpret_cast<std::uintptr_t> (stageStart) % 64 != 0)
        ++stageStart;
    entries.reserve (std::max<std::size_t> (voices, 1));
}

bool ParallelRender::render (const std::vector<std::unique_ptr<Part>>& parts, VoicePool& voicePool, BusTable& buses,
                             double rate, double blockTempo, RenderWorkers& workers,
                             const RenderWorkers::Budget* blockBudget, bool& someEnded) noexcept
{
    if (workers.getNumThreads() < 2 || workers.getNumThreads() > voicePool.getScratchThreads() || ! workers.isIdle())
        return false;

    std::size_t total = 0;
    for (const auto& part : parts)
        total += part->getNumVoices();
    if (total < minVoices || total > entries.capacity())
        return false;

    // 1. The list, in the order a single thread renders. It reads nothing of
    // the voices, whose state is in the caches of the threads that rendered
    // them: each voice's bus and LFO settings are taken where it renders.
    if (buses.size() > busRoom)
        return false;   // more buses than are staged: one thread
    std::size_t length = 0;
    for (const auto& bus : buses)
        if (bus.active && bus.channels.size() == 2)
        {
            const auto samples = static_cast<std::size_t> (std::max<std::int64_t> (bus.numSamples, 0));
            if (length != 0 && samples != length)
                return false;   // buses of several lengths: one thread
            length = samples;
        }
    if (length < minSamples || length > voicePool.getScratchSamples() || length > maxBlockSamples
        || (2 * length + 16) * groupSize > outputs.size())
        return false;

    entries.clear();
    for (const auto& part : parts)
        for (auto* voice : part->getVoices())
            entries.push_back ({ voice, nullptr, false, false });

    ++parallelBlocks;
    pool = &voicePool;
    table = &buses;
    blockLength = length;
    sampleRate = rate;
    tempo = blockTempo;
    budget = blockBudget;

    for (const auto& part : parts)
        someEnded = part->takeEndedOutsideRender() || someEnded;

    // 2 and 3, a round at a time; after a late worker, the rest on this thread alone.
    const auto perRound = outputs.size() / outputStride();
    bool together = true;
    for (std::size_t first = 0; first < entries.size(); first += perRound)
    {
        const auto end = std::min (entries.size(), first + perRound);
        if (together)
            together = renderRound (first, end, workers);
        else
            renderAlone (first, end);
    }
    if (! together)
        ++lateBlocks;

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

bool ParallelRender::pastLimit() const noexcept
{
    return budget != nullptr && RenderWorkers::Clock::now() >= RenderWorkers::waitLimit (*budget);
}

bool ParallelRender::renderRound (std::size_t first, std::size_t end, RenderWorkers& workers) noexcept
{
    roundStart = first;
    roundEnd = end;

    // The chunks follow the runs RenderWorkers deals the groups out in, so
    // each thread first renders the voices it adds up next.
    const auto groups = (end - first + groupSize - 1) / groupSize;
    numChunks = std::min (workers.getNumThreads(), std::max<std::size_t> (2, (end - first) / voicesPerThread));
    for (std::size_t c = 0; c < numChunks; ++c)
        chunkStart[c] = std::min (end, first + groupSize * (c * groups / numChunks));
    chunkStart[numChunks] = end;
    for (std::size_t g = 0; g < groups; ++g)
        groupDone[g].store (false, std::memory_order_relaxed);

    const auto limit = [this] { return budget != nullptr ? RenderWorkers::waitLimit (*budget) : RenderWorkers::noDeadline; };

    phase = Phase::voices;
    const bool rendersDone = workers.run (*this, groups, numChunks, limit());
    if (! rendersDone)
    {
        // A worker is still inside a group: those voices stay its own until it
        // is done (they are kept, unheard this block).
        for (std::size_t g = 0; g < groups; ++g)
            if (! groupDone[g].load (std::memory_order_acquire))
                for (auto e = first + g * groupSize; e < std::min (end, first + (g + 1) * groupSize); ++e)
                    entries[e].late = true;
    }

    // The voices that draw from rand(), here and in list order: the draws
    // come in the order a single thread makes them.
    for (auto e = first; e < end; ++e)
        if (! entries[e].late && entries[e].drawsRandom)
            renderOne (e);

    for (auto e = first; e < end; ++e)
        alive[e] = entries[e].late || (entries[e].bus != nullptr && rendered[e]);
    listSources (first, end);
    if (! rendersDone)
    {
        addOutputs (0, chunkSources[numChunks], 0, blockLength, false);   // the rest of the round, summed here
        return false;
    }

    // Ranges of a few cache lines each, enough of them for the relay to fill every chunk soon.
    numRanges = std::clamp<std::size_t> (blockLength / 16, 1, maxRanges);
    rangeLength = ((blockLength + numRanges - 1) / numRanges + 15) / 16 * 16;
    numRanges = (blockLength + rangeLength - 1) / rangeLength;
    for (std::size_t c = 0; c < numChunks; ++c)
    {
        progress[c].claimed.store (0, std::memory_order_relaxed);
        progress[c].done.store (0, std::memory_order_relaxed);
    }
    givenUp.store (false, std::memory_order_relaxed);

    // The workers touch only the staged copy, never the host's buffers.
    forEachStagedBus ([this] (float* const* channels, std::size_t b)
    {
        for (std::size_t ch = 0; ch < 2; ++ch)
            std::memcpy (staged (b, ch), channels[ch], blockLength * sizeof (float));
    });

    phase = Phase::sums;
    const bool allDone = workers.run (*this, numChunks, numChunks, limit());


    // Every range the last chunk finished is the bus; any other (a worker
    // late in the relay) is added here, from the outputs, in the same order.
    for (std::size_t r = 0; r < numRanges; ++r)
    {
        const auto begin = r * rangeLength;
        const auto count = std::min (rangeLength, blockLength - begin);
        if (! rangeDone (numChunks - 1, r))
        {
            addOutputs (0, chunkSources[numChunks], begin, count, false);
            continue;
        }
        forEachStagedBus ([this, begin, count] (float* const* channels, std::size_t b)
        {
            for (std::size_t ch = 0; ch < 2; ++ch)
                std::memcpy (channels[ch] + begin, staged (b, ch) + begin, count * sizeof (float));
        });
    }
    return allDone && ! givenUp.load (std::memory_order_relaxed);
}

void ParallelRender::renderAlone (std::size_t first, std::size_t end) noexcept
{
    VoiceGroup group (*pool, sampleRate, tempo);
    for (auto e = first; e < end; ++e)
    {
        auto& entry = entries[e];
        entry.bus = Part::outputBusOf (*entry.voice, *table);
        alive[e] = entry.bus != nullptr && group.render (*entry.voice, *entry.bus);
    }
    group.flush();
}

void ParallelRender::renderGroup (std::size_t first, std::size_t end, std::size_t thread) noexcept
{
    std::array<Voice*, groupSize> voices {};
    std::array<float*, groupSize> lefts {}, rights {};
    std::array<std::size_t, groupSize> indices {};
    std::size_t count = 0;
    for (auto e = first; e < end; ++e)
    {
        auto& entry = entries[e];
        rendered[e] = false;
        entry.bus = Part::outputBusOf (*entry.voice, *table);
        if (entry.bus == nullptr)
            continue;   // ends without rendering, as in a part's render
        // The block's LFO settings, taken here; a voice that may draw from
        // rand() is left for the audio thread.
        entry.drawsRandom = entry.voice->takeLfoSettingsAhead();
        if (entry.drawsRandom)
            continue;
        voices[count] = entry.voice;
        lefts[count] = leftOutput (e);
        rights[count] = rightOutput (e);
        indices[count] = e;
        ++count;
    }
    renderVoices (voices.data(), lefts.data(), rights.data(), indices.data(), count, thread);
}

void ParallelRender::renderOne (std::size_t e) noexcept
{
    auto* voice = entries[e].voice;
    float* left = leftOutput (e);
    float* right = rightOutput (e);
    renderVoices (&voice, &left, &right, &e, 1, 0);
}

void ParallelRender::renderVoices (Voice* const* voices, float* const* lefts, float* const* rights,
                                   const std::size_t* indices, std::size_t count, std::size_t thread) noexcept
{
    std::array<bool, groupSize> living {}, alike {};
    VoiceGroup::renderApart (*pool, voices, lefts, rights, living.data(), alike.data(), count, blockLength,
                             sampleRate, tempo, thread * VoicePool::scratchSlots);
    for (std::size_t v = 0; v < count; ++v)
    {
        rendered[indices[v]] = living[v];
        oneSided[indices[v]] = alike[v];
    }
}

void ParallelRender::listSources (std::size_t first, std::size_t end) noexcept
{
    std::size_t k = 0;
    for (std::size_t c = 0; c < numChunks; ++c)
    {
        chunkSources[c] = k;
        for (auto e = std::max (first, chunkStart[c]); e < std::min (end, chunkStart[c + 1]); ++e)
        {
            const auto& entry = entries[e];
            if (entry.late || entry.bus == nullptr)
                continue;
            const auto left = static_cast<std::uint32_t> (leftOutput (e) - outputs.data());
            const auto right = oneSided[e] ? left : static_cast<std::uint32_t> (rightOutput (e) - outputs.data());
            sources[k++] = { left, right, static_cast<std::uint32_t> (entry.bus - table->data()) };
        }
    }
    chunkSources[numChunks] = k;
}

void ParallelRender::addOutputs (std::size_t first, std::size_t end, std::size_t begin, std::size_t count,
                                 bool intoStage) noexcept
{
    if (first == end)
        return;
    std::array<float*, busRoom> lefts {}, rights {};
    for (std::size_t b = 0; b < table->size(); ++b)
    {
        auto& channels = (*table)[b].channels;
        if (intoStage)
        {
            lefts[b] = staged (b, 0) + begin;
            rights[b] = staged (b, 1) + begin;
        }
        else if (channels.size() >= 2)
        {
            lefts[b] = channels[0] + begin;
            rights[b] = channels[1] + begin;
        }
    }
    const float* from = outputs.data() + begin;
    if (Avx2Dispatch::enabled())
        Avx2::addSources (sources.get() + first, end - first, from, lefts.data(), rights.data(), count);
    else
        Baseline::addSources (sources.get() + first, end - first, from, lefts.data(), rights.data(), count);
}

void ParallelRender::sumChunk (std::size_t chunk, std::size_t thread) noexcept
{
    // The chunk's ranges in turn, claimed one at a time: a thread that waits
    // for this chunk may take the ones not claimed yet.
    for (;;)
    {
        const auto range = progress[chunk].claimed.fetch_add (1, std::memory_order_relaxed);
        if (range >= numRanges || ! sumRange (chunk, range, thread))
            return;
    }
}

bool ParallelRender::sumRange (std::size_t chunk, std::size_t range, std::size_t thread) noexcept
{
    // The range comes down from the chunk before. While it has not, this
    // thread adds that chunk's next unclaimed range itself (at or before this
    // one), so a chunk whose thread was held up by the system holds back only
    // the range that thread is in, never the ranges after it; every wait ends
    // at chunk 0, which waits for nobody.
    std::uint32_t rounds = 0;
    const bool mayYield = thread != 0 || budget == nullptr;
    while (chunk > 0 && ! rangeDone (chunk - 1, range))
    {
        if (givenUp.load (std::memory_order_relaxed))
            return false;
        auto& before = progress[chunk - 1].claimed;
        auto next = before.load (std::memory_order_relaxed);
        if (next <= range && before.compare_exchange_strong (next, next + 1, std::memory_order_relaxed))
        {
            sumRange (chunk - 1, next, thread);
            continue;
        }
        RenderWorkers::pause (rounds, mayYield);
        if (thread == 0 && pastLimit())
        {
            givenUp.store (true, std::memory_order_relaxed);
            return false;
        }
    }
    if (givenUp.load (std::memory_order_relaxed))
        return false;

    const auto begin = range * rangeLength;
    const auto count = std::min (rangeLength, blockLength - begin);
    addOutputs (chunkSources[chunk], chunkSources[chunk + 1], begin, count, true);
    progress[chunk].done.fetch_or (std::uint32_t { 1 } << range, std::memory_order_release);
    return true;
}

void ParallelRender::runTask (std::size_t task, std::size_t thread) noexcept
{
    if (phase == Phase::voices)
    {
        const auto first = roundStart + task * groupSize;
        renderGroup (first, std::min (roundEnd, first + groupSize), thread);
        groupDone[task].store (true, std::memory_order_release);
        return;
    }
    sumChunk (task, thread);
}

} // namespace SamplerEngine
