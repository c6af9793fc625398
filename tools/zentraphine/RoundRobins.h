#pragma once

#include "tools/zentraphine/NameMark.h"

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
    using Mark = NameMark;

    /** The round robin mark of a file stem, if it has one; of several, the last. */
    static std::optional<Mark> markIn (const std::string& stem);
};

} // namespace ZentraphineTool
