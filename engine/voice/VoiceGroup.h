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
