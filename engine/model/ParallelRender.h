#pragma once

#include "engine/core/BusBuffer.h"
#include "engine/core/RenderWorkers.h"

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
       are listed with their buses, each takes its LFO settings for the block
       (Voice::takeLfoSettingsAhead) and those that may draw from rand() (a
       Random LFO) are marked to stay on the audio thread;
    2. parallel: the other voices render eight at a time (VoiceGroup::
       renderApart) on whichever thread claims them, each into an output
       block of its own, on that thread's scratch slots; meanwhile the audio
       thread renders the marked ones in list order, so the draws keep the
       order a single thread gives them;
    3. parallel over sample ranges: each bus sample receives the voices'
       outputs in list order, the additions one thread makes;
    4. serial: the ended voices go back to the pool, part by part in map order.

    Voices are taken in rounds that the output blocks hold (steps 2 and 3 per
    round, in list order), so the memory stays fixed whatever the voices.

    Thread contract: prepare is CT (under the engine's edit scope for an
    installed multi); render is RT. */
class ParallelRender : private RenderWorkers::Job
{
public:
    /** Fewer voices, or shorter blocks, render on the audio thread alone
        (waking workers would cost more than they give: bench/ParallelBench). */
    static constexpr std::size_t defaultMinVoices = 16;
    static constexpr std::size_t defaultMinSamples = 32;
    /** Output blocks of a round: this many samples (1 MiB). */
    static constexpr std::size_t outputSamples = std::size_t { 1 } << 19;

    /** CT: room for this many voices (more in one block render on one thread). */
    explicit ParallelRender (std::size_t voices);

    std::size_t getVoiceRoom() const noexcept { return entries.capacity(); }

    /** CT: the thresholds below which a block stays on one thread (tests lower them to 1). */
    void setThresholds (std::size_t voices, std::size_t samples) noexcept { minVoices = voices; minSamples = samples; }
    /** CT: the thresholds and the count of another (this one replaces it). */
    void takeSettingsOf (const ParallelRender& other) noexcept
    {
        minVoices = other.minVoices;
        minSamples = other.minSamples;
        parallelBlocks = other.parallelBlocks;
    }
    /** The blocks (pieces) rendered on several threads so far (read on the audio thread, or after it). */
    std::uint64_t getParallelBlocks() const noexcept { return parallelBlocks; }

    /** RT: renders the parts as Multi::render does and gives true, or does
        nothing and gives false when this block is better or only possible
        on one thread (see the thresholds; a block longer than the pool's
        scratch; more threads than the pool has scratch for; more voices than
        the room). someEnded as Multi::render's result. */
    bool render (const std::vector<std::unique_ptr<Part>>& parts, VoicePool& pool, BusTable& buses,
                 double sampleRate, double tempo, RenderWorkers& workers, bool& someEnded) noexcept;

private:
    struct Entry
    {
        Voice* voice;
        BusBuffer* bus;      // none: the voice ends without rendering
        bool drawsRandom;    // renders on the audio thread, in list order
    };

    enum class Phase { voices, sums };
    void runTask (std::size_t task, std::size_t thread) noexcept override;
    void renderRound (std::size_t first, std::size_t end, RenderWorkers& workers) noexcept;
    void renderGroup (const std::uint32_t* indices, std::size_t count, std::size_t thread) noexcept;
    float* leftOutput (std::size_t entry) noexcept { return outputs.data() + 2 * (entry - roundStart) * blockLength; }
    float* rightOutput (std::size_t entry) noexcept { return leftOutput (entry) + blockLength; }

    std::vector<Entry> entries;            // capacity fixed: the voice room
    std::unique_ptr<bool[]> alive;         // per entry
    std::vector<std::uint32_t> parallel;   // the round's entries for the workers, in list order
    std::vector<float> outputs;            // a round's output blocks, left then right per entry

    std::size_t minVoices = defaultMinVoices;
    std::size_t minSamples = defaultMinSamples;
    std::uint64_t parallelBlocks = 0;

    // The block and round being rendered (set on the audio thread before each job).
    Phase phase = Phase::voices;
    VoicePool* pool = nullptr;
    std::size_t blockLength = 0;
    double sampleRate = 0.0;
    double tempo = 0.0;
    std::size_t roundStart = 0;
    std::size_t roundEnd = 0;
    std::size_t sumStretch = 0;
};

} // namespace SamplerEngine
