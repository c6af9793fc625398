#pragma once

#include <cstdint>

namespace SamplerEngine
{

/** A MIDI event for one part, queued until the block that owns the engine applies it. */
struct EngineEvent
{
    enum class Type : std::uint8_t
    {
        NoteOn,
        NoteOff,
        PitchBend,
        Controller
    };

    Type type = Type::NoteOn;
    std::uint8_t part = 0;        // 0 … 15
    std::int32_t number = 0;      // note or controller number
    std::int32_t velocity = 0;    // note-on velocity 0 … 127
    double value = 0.0;           // pitch bend -1 … +1, controller 0 … 1
    std::uint32_t offset = 0;     // sample of its block at which it takes effect
};

} // namespace SamplerEngine
