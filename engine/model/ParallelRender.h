#pragma once

#include "engine/core/BusBuffer.h"
#include "engine/core/EngineConstants.h"
#include "engine/core/RenderWorkers.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace SamplerEngine
{

class Part;
class Voice;
class VoicePool;

/** A multi's block rendered on several threads, bit for bit as one thread
    renders it (Multi::render):

    1. serial, on the audio thread: every part's voices in part and map order
       are listed (pointers only: nothing of the voices is read there);
    2. parallel: the voices render eight at a time on whichever thread claims
       them; each task finds its voices' buses, takes their LFO settings for
       the block (Voice::takeLfoSettingsAhead) and renders those that cannot
       draw from rand() (VoiceGroup::renderApart), each into an output block
       of its own (one channel when both come out the same), on that thread's
       scratch slots. The audio thread then renders the voices with a Random
       LFO in list order, so the draws keep the order a single thread gives
       them. Thread c first claims the c-th run of the groups, so the list
       falls into one chunk of neighbouring voices per thread (one thread per
       voicesPerThread voices), rendered (mostly) where it is summed next;
    3. parallel along the list: each bus sample must receive the voices'
       outputs in list order, the additions one thread makes. Chunk c's
       thread adds its voices into a staged copy of the buses range of
       samples by range, each range once chunk c - 1 has finished it, so the
       ranges travel down the chunks like a relay and the voices' outputs stay
       in the cache of the thread that rendered them (only the staged ranges
       move between threads). A thread that waits for a range of the chunk
       before adds that chunk's next unclaimed range itself, so a thread the
       system holds up stalls only the range it is in. The staged buses are
       copied back at the end;
    4. serial: the ended voices go back to the pool, part by part in map order.

    Voices are taken in rounds that the output blocks hold (steps 2 and 3 per
    round, in list order), so the memory stays fixed whatever the voices.

    With a budget (a real-time block) the audio thread waits for a task a
    worker is inside only until RenderWorkers::waitLimit. A summing range it
    gave up on it adds itself, from the voices' outputs, straight into the
    bus: the same bits. A voice group it gave up on is left to its worker:
    those voices are heard from their next block on (this block misses
    them), and the rest of the block renders on the audio thread alone. The
    caller must then render nothing until the workers are idle (Instrument
    leaves such blocks silent, as it does for a busy engine).

    Thread contract: prepare is CT (under the engine's edit scope for an
    installed multi); render is RT. */
class ParallelRender : private RenderWorkers::Job
{
public:
    /** Fewer voices, or shorter blocks, render on the audio thread alone
        (waking workers costs more than they give below these: bench/parallel.sh). */
    static constexpr std::size_t defaultMinVoices = 48;
    static constexpr std::size_t defaultMinSamples = 32;
    /** A block takes one more thread for every this many voices (two at least, all there are at most). */
    static constexpr std::size_t voicesPerThread = 64;
    /** A round holds this many voices at blocks of 512 samples (more at
        shorter blocks, fewer at longer ones): a thousand voices render in one
        round, with one wait for the voices and one for the sums. */
    static constexpr std::size_t roundVoicesAt512 = 1024;
    /** Output blocks of a round: this many samples (4.06 MiB, whatever the voices). */
    static constexpr std::size_t outputSamples = roundVoicesAt512 * (2 * 512 + 16);
    /** The longest block that renders in parallel (its buses are staged). */
    static constexpr std::size_t maxBlockSamples = 8192;

    /** CT: room for this many voices (more in one block render on one thread). */
    explicit ParallelRender (std::size_t voices);

    std::size_t getVoiceRoom() const noexcept { return entries.capacity(); }

    /** CT: the thresholds below which a block stays on one thread (tests lower them to 1). */
    void setThresholds (std::size_t voices, std::size_t samples) noexcept { minVoices = voices; minSamples = samples; }
    /** CT: the thresholds and the counts of another (this one replaces it). */
    void takeSettingsOf (const ParallelRender& other) noexcept
    {
        minVoices = other.minVoices;
        minSamples = other.minSamples;
        parallelBlocks = other.parallelBlocks;
        lateBlocks = other.lateBlocks;
    }
    /** The blocks (pieces) rendered on several threads so far (read on the audio thread, or after it). */
    std::uint64_t getParallelBlocks() const noexcept { return parallelBlocks; }
    /** The pieces in which the audio thread gave up waiting for a worker. */
    std::uint64_t getLateBlocks() const noexcept { return lateBlocks; }

    /** RT: renders the parts as Multi::render does and gives true, or does
        nothing and gives false when this block is better or only possible
        on one thread (see the thresholds; a block longer than the pool's
        scratch; more threads than the pool has scratch for; more voices than
        the room; a worker still busy). someEnded as Multi::render's result.
        budget: none waits for every task (offline renders, tests). */
    bool render (const std::vector<std::unique_ptr<Part>>& parts, VoicePool& pool, BusTable& buses,
                 double sampleRate, double tempo, RenderWorkers& workers, const RenderWorkers::Budget* budget,
                 bool& someEnded) noexcept;

private:
    struct Entry
    {
        Voice* voice;
        BusBuffer* bus;      // none: the voice ends without rendering (set where it renders)
        bool drawsRandom;    // renders on the audio thread, in list order, after the others
        bool late;           // its group's worker was late: not heard this block, kept
    };

    /** An entry heard in the sums: its outputs' offsets in the round's
        output blocks (the same for a voice whose sides came out alike) and
        its bus's index. The sums read only these, in sequence. */
    struct Source
    {
        std::uint32_t left, right, bus;
    };

    enum class Phase { voices, sums };
    static constexpr std::size_t groupSize = 8;
    static constexpr std::size_t maxRanges = 32;
    static constexpr std::size_t busRoom = static_cast<std::size_t> (outputBusCount);

    void runTask (std::size_t task, std::size_t thread) noexcept override;
    /** False when a worker was late: the rest of the block must render on the audio thread alone. */
    bool renderRound (std::size_t first, std::size_t end, RenderWorkers& workers) noexcept;
    /** The round's entries first … end - 1 (a task): their buses and LFO settings taken, the voices that do not draw rendered. */
    void renderGroup (std::size_t first, std::size_t end, std::size_t thread) noexcept;
    /** An entry that draws, on the audio thread. */
    void renderOne (std::size_t entry) noexcept;
    void renderVoices (Voice* const* voices, float* const* lefts, float* const* rights, const std::size_t* indices,
                       std::size_t count, std::size_t thread) noexcept;
    void sumChunk (std::size_t chunk, std::size_t thread) noexcept;
    /** Adds the chunk's voices into the staged range once the chunk before has; false when the audio thread gave up. */
    bool sumRange (std::size_t chunk, std::size_t range, std::size_t thread) noexcept;
    /** Adds the outputs of the round's sources first … end - 1 over samples begin … begin + count - 1 into their buses (or their staged copies). */
    void addOutputs (std::size_t first, std::size_t end, std::size_t begin, std::size_t count, bool intoStage) noexcept;
    /** The round's sources (the entries heard, in list order), each chunk's from chunkSources[chunk]. */
    void listSources (std::size_t first, std::size_t end) noexcept;
    /** The round's entries on the audio thread alone, straight into the buses (VoiceGroup, as a part renders). */
    void renderAlone (std::size_t first, std::size_t end) noexcept;
    bool pastLimit() const noexcept;
    /** f (channels, index) for every bus of the table the voices can reach (active, stereo, the block's length). */
    template <typename Function>
    void forEachStagedBus (Function&& f) noexcept
    {
        for (std::size_t b = 0; b < table->size() && b < busRoom; ++b)
        {
            auto& bus = (*table)[b];
            if (bus.active && bus.channels.size() == 2 && static_cast<std::size_t> (bus.numSamples) == blockLength)
                f (bus.channels.data(), b);
        }
    }

    /* An entry's output block, left then right; the padding keeps the
       blocks of neighbouring entries from falling on the same cache sets. */
    std::size_t outputStride() const noexcept { return 2 * blockLength + 16; }
    float* leftOutput (std::size_t entry) noexcept { return outputs.data() + (entry - roundStart) * outputStride(); }
    float* rightOutput (std::size_t entry) noexcept { return leftOutput (entry) + blockLength; }
    /** The staged channel, from a cache line's start (ranges are whole lines: no two threads write one line). */
    float* staged (std::size_t bus, std::size_t channel) noexcept { return stageStart + (2 * bus + channel) * maxBlockSamples; }
    bool rangeDone (std::size_t chunk, std::size_t range) const noexcept
    {
        return (progress[chunk].done.load (std::memory_order_acquire) >> range & 1u) != 0;
    }

    std::vector<Entry> entries;            // capacity fixed: the voice room
    std::unique_ptr<bool[]> alive;         // per entry: kept after the block (the audio thread's)
    std::unique_ptr<bool[]> rendered;      // per entry: still sounding after its render (the renderer's)
    std::unique_ptr<bool[]> oneSided;      // per entry: only the left output is written; it is the right one too
    std::vector<float> outputs;            // a round's output blocks, left then right per entry
    std::unique_ptr<Source[]> sources;     // the round's, in list order (capacity: the voice room)
    std::vector<float> stage;              // the buses while the chunks add into them: bus, channel, sample
    std::unique_ptr<std::atomic<bool>[]> groupDone;    // per group of the round's entries (a task)
    float* stageStart = nullptr;
    struct alignas (64) Progress
    {
        std::atomic<std::size_t> claimed { 0 };   // the chunk's ranges below this are claimed
        alignas (64) std::atomic<std::uint32_t> done { 0 };   // bit r: the chunk has added its voices into range r
    };
    std::array<Progress, RenderWorkers::maxThreads> progress;   // cache lines of their own: the next chunk polls them
    static_assert (maxRanges <= 32);
    std::array<std::size_t, RenderWorkers::maxThreads + 1> chunkStart {};
    std::array<std::size_t, RenderWorkers::maxThreads + 1> chunkSources {};
    std::atomic<bool> givenUp { false };   // the audio thread stopped waiting: summing tasks return at once

    std::size_t minVoices = defaultMinVoices;
    std::size_t minSamples = defaultMinSamples;
    std::uint64_t parallelBlocks = 0;
    std::uint64_t lateBlocks = 0;

    // The block and round being rendered (set on the audio thread before each job).
    Phase phase = Phase::voices;
    VoicePool* pool = nullptr;
    BusTable* table = nullptr;
    std::size_t blockLength = 0;
    double sampleRate = 0.0;
    double tempo = 0.0;
    const RenderWorkers::Budget* budget = nullptr;
    std::size_t roundStart = 0;
    std::size_t roundEnd = 0;
    std::size_t numChunks = 0;
    std::size_t numRanges = 0;
    std::size_t rangeLength = 0;
};

} // namespace SamplerEngine
