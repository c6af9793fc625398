#pragma once

#include "tools/zentraphine/NameMark.h"

#include <cstdint>
#include <optional>
#include <string>

namespace ZentraphineTool
{

/** Velocity layers named in file names: "Piano_C3_v1", "snare vl2",
    "Tom-vel3" carry a layer mark (v, vl, vel, velo or velocity, then a number,
    standing apart from the rest of the name, in any case). Files whose names
    are the same apart from the mark are layers of one sound; their numbers
    only order them (soft to loud), and the layers split velocities 0 … 127
    evenly in that order. */
class VelocityLayers
{
public:
    using Mark = NameMark;

    /** The layer mark of a file stem, if it has one; of several, the last. */
    static std::optional<Mark> markIn (const std::string& stem);

    struct Range
    {
        std::int32_t low;
        std::int32_t high;
        bool operator== (const Range&) const = default;
    };

    /** The velocities of layer index (0 the softest) of count layers. */
    static Range rangeOf (std::size_t index, std::size_t count) noexcept;
};

} // namespace ZentraphineTool
