#pragma once

#include <atomic>
#include <cstddef>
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
    static constexpr std::size_t defaultVoices = 256;
    static constexpr std::size_t defaultScratchSamples = 2048;

    VoicePool();
    ~VoicePool();

    VoicePool (const VoicePool&) = delete;
    VoicePool& operator= (const VoicePool&) = delete;

    /** CT: grows the pool to at least totalVoices objects, and the voices' shared scratch to scratchSamples. */
    void reserve (std::size_t totalVoices, std::size_t scratchSamples);

    /** CT: new voice objects, made without touching any pool (outside the engine lock). */
    static std::vector<std::unique_ptr<Voice>> makeVoices (std::size_t count);
    /** CT, under the engine's edit scope: the voices join the pool, idle. */
    void adopt (std::vector<std::unique_ptr<Voice>> made);

    /** RT: an idle voice (never null). */
    Voice* acquire();
    /** RT: gives a voice back (its zone must already have been told it ended). */
    void release (Voice* voice) noexcept;

    /** The voices a part renders together (Voice::filterGroup), each into a scratch slot of its own. */
    static constexpr std::size_t scratchSlots = 4;
    /** RT: points the voice at the pool's scratch slot (below scratchSlots). */
    void useScratchSlot (Voice& voice, std::size_t slot) noexcept;

    /** Any thread: the voice objects and the idle ones among them (relaxed counts). */
    std::size_t getNumVoices() const noexcept { return numVoices.load (std::memory_order_relaxed); }
    std::size_t getNumIdle() const noexcept { return numIdle.load (std::memory_order_relaxed); }

private:
    Voice* grow();
    void add (std::unique_ptr<Voice> voice);
    void countIdle() noexcept { numIdle.store (idle.size(), std::memory_order_relaxed); }

    std::vector<std::unique_ptr<Voice>> voices;
    std::vector<Voice*> idle;          // capacity kept >= voices.size(), so release never allocates
    std::atomic<std::size_t> numVoices { 0 };
    std::atomic<std::size_t> numIdle { 0 };
    std::size_t scratchSamples = defaultScratchSamples;
    // Shared by every voice of the pool: channel c of slot s starts at
    // (2 s + c) channelStride(). The padding keeps the channels of a group
    // from starting at the same offset within a page, where they would
    // compete for the same cache sets.
    static constexpr std::size_t channelPadding = 16;
    std::size_t channelStride() const noexcept { return scratchSamples + channelPadding; }
    std::vector<float> scratch;
};

} // namespace SamplerEngine
