#pragma once

#include <cstdint>
#include <optional>
#include <regex>
#include <string>

namespace ZentraphineTool
{

/** A mark in a file's name that groups it with others: letters and a number
    standing apart from the rest of the name (velocity layers, round robins). */
struct NameMark
{
    std::int32_t number;   // the number after the letters
    std::string sound;     // the name without the mark (and the separator before it)

    /** The last match of pattern in stem, if any. The pattern's first group is
        the separator before the mark, its second the number. */
    static std::optional<NameMark> lastIn (const std::string& stem, const std::regex& pattern);
};

} // namespace ZentraphineTool
