#pragma once

#include <atomic>
#include <cstddef>
#include <forward_list>
#include <memory>
#include <vector>

namespace SamplerEngine
{

class Voice;

/** Owns every voice object of a multi and hands idle ones to note-ons.

    Policy: the pool is filled off the audio thread (prepare, a new multi
    before it is installed, zones added, and the instrument's upkeep when it
    runs low), so note-ons on the audio thread take voices that already exist
    and nothing is allocated per note once warm. There is no voice limit: when
    the pool runs dry the audio thread still starts the voice, with a new object
    that joins the pool for good. acquire and release run on the audio thread,
    or on the message thread while it holds the engine's edit scope. */
class VoicePool
{
public:
    static constexpr std::size_t defaultScratchSamples = 2048;

    VoicePool();
    ~VoicePool();

    VoicePool (const VoicePool&) = delete;
    VoicePool& operator= (const VoicePool&) = delete;

    /** CT: grows the pool to at least totalVoices objects, and the voices' shared scratch to scratchSamples. */
    void reserve (std::size_t totalVoices, std::size_t scratchSamples);

    /** Voice objects made for a pool, ready to join it in one step. */
    class Batch
    {
    public:
        std::size_t size() const noexcept { return count; }

    private:
        friend class VoicePool;
        std::forward_list<std::vector<std::unique_ptr<Voice>>> owner;   // one node: spliced in, never copied
        std::size_t count = 0;
    };

    /** CT, while no structural change runs (the engine's edit mutex held, not
        the render lock): count new voice objects pointing at this pool's
        scratch. All the allocation happens here. */
    Batch makeBatch (std::size_t count) const;
    /** CT, under the engine's edit scope: the batch's voices join the pool,
        idle. Constant time and no allocation, so a block waits for it at most
        a few hundred nanoseconds. */
    void adopt (Batch batch) noexcept;

    /** RT: an idle voice (never null). */
    Voice* acquire();
    /** RT: gives a voice back (its zone must already have been told it ended). */
    void release (Voice* voice) noexcept;

    /** The voices a part renders together (Voice::finishGroup), each into a scratch slot of its own. */
    static constexpr std::size_t scratchSlots = 8;
    /** RT: points the voice at the pool's scratch slot (below scratchSlots
        times getScratchThreads(): thread t renders into slots 8 t … 8 t + 7). */
    void useScratchSlot (Voice& voice, std::size_t slot) noexcept;
    /** CT, before the pool renders (or under the engine's edit scope): a set
        of scratch slots for each of this many render threads. */
    void reserveScratchThreads (std::size_t threads);
    std::size_t getScratchThreads() const noexcept { return scratchThreads; }
    /** The samples each scratch slot holds (blocks longer than that use voices' own scratch). */
    std::size_t getScratchSamples() const noexcept { return scratchSamples; }

    /** Any thread: the voice objects and the idle ones among them (relaxed counts). */
    std::size_t getNumVoices() const noexcept { return numVoices.load (std::memory_order_relaxed); }
    std::size_t getNumIdle() const noexcept { return numIdle.load (std::memory_order_relaxed); }

private:
    Voice* grow();
    void add (std::unique_ptr<Voice> voice);
    void pushIdle (Voice* voice) noexcept;
    void countVoices (std::size_t added) noexcept { numVoices.store (numVoices.load (std::memory_order_relaxed) + added, std::memory_order_relaxed); }

    std::vector<std::unique_ptr<Voice>> voices;                            // made by reserve and by a dry pool
    std::forward_list<std::vector<std::unique_ptr<Voice>>> adoptedBatches; // made off the audio thread
    Voice* idleHead = nullptr;          // the idle voices, linked through Voice::nextIdle
    std::size_t idleCount = 0;
    std::atomic<std::size_t> numVoices { 0 };
    std::atomic<std::size_t> numIdle { 0 };
    std::size_t scratchSamples = defaultScratchSamples;
    std::size_t scratchThreads = 1;
    // Shared by every voice of the pool (each render thread its own slots): channel c of slot s starts at
    // (2 s + c) channelStride(). The padding keeps the channels of a group
    // from starting at the same offset within a page, where they would
    // compete for the same cache sets.
    static constexpr std::size_t channelPadding = 16;
    std::size_t channelStride() const noexcept { return scratchSamples + channelPadding; }
    std::vector<float> scratch;
};

} // namespace SamplerEngine
