#pragma once

#include "engine/core/BusBuffer.h"
#include "engine/voice/VoicePool.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace SamplerEngine
{

class Voice;

/** A part's voices on their way into the buses, a few at a time: living
    voices of one block length whose scratch is ready to filter and mix, in
    voice-map order. Each sits in the pool's scratch slot of its index, so
    their filters run side by side (Voice::finishGroup).

    RT: one group serves one Part::render; render each voice in map order,
    then flush once. */
class VoiceGroup
{
public:
    static constexpr std::size_t capacity = VoicePool::scratchSlots;

    VoiceGroup (VoicePool& pool, double sampleRate, double tempo) noexcept;

    /** Renders the voice's block for its bus and mixes it in, now or with the
        group: a voice with no filter work and none waiting before it at once,
        while its scratch is in cache; a voice that ended inside the block
        (what it played before its end) after the voices before it. False when
        the voice ended. */
    bool render (Voice& voice, BusBuffer& bus) noexcept;

    /** Filters the waiting voices and mixes them into their buses in the order they came. */
    void flush() noexcept;

    /** RT, on any render thread: renders up to `capacity` voices of one
        block length, each into an output block of its own (lefts[v] and
        rights[v], count samples, written over: nothing needs clearing
        first), on the pool's scratch slots firstSlot … firstSlot +
        numVoices - 1, which no other thread uses meanwhile. alive[v] tells
        whether voice v still sounds. The outputs hold exactly what render
        would add into a bus for each voice (0 where a voice adds nothing),
        so adding them into the buses in voice order gives render's buses bit
        for bit. Voices are not released here. alike[v] true: voice v's two
        channels come out the same bits (one scratch channel for both, the
        same filter memory on both sides), so only lefts[v] is written, to be
        added into both buses; rights[v] is left alone (it may be null),
        which keeps the output blocks half as large in memory. */
    static void renderApart (VoicePool& pool, Voice* const* voices, float* const* lefts, float* const* rights,
                             bool* alive, bool* alike, std::size_t numVoices, std::uint64_t count,
                             double sampleRate, double tempo, std::size_t firstSlot) noexcept;

private:
    void add (Voice& voice, BusBuffer& bus, std::uint64_t samples) noexcept;

    VoicePool& pool;
    double sampleRate;
    double tempo;
    std::array<Voice*, capacity> voices {};
    std::array<BusBuffer*, capacity> buses {};
    std::size_t numVoices = 0;
    std::uint64_t count = 0;
};

} // namespace SamplerEngine
