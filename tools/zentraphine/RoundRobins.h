#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ZentraphineTool
{

/** Round robins named in file names: "Snare_rr1", "Snare rr2" carry a round
    robin mark (rr, then a number, standing apart from the rest of the name,
    in any case). Files whose names are the same apart from the mark take
    turns on one key: a sequence as long as there are of them, in the order
    of their numbers. */
class RoundRobins
{
public:
    struct Mark
    {
        std::int32_t number;   // the number after the letters
        std::string sound;     // the name without the mark (and the separator before it)
    };

    /** The round robin mark of a file stem, if it has one; of several, the last. */
    static std::optional<Mark> markIn (const std::string& stem);
};

} // namespace ZentraphineTool
