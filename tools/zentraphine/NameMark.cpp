#include "tools/zentraphine/NameMark.h"

namespace ZentraphineTool
{

std::optional<NameMark> NameMark::lastIn (const std::string& stem, const std::regex& pattern)
{
    std::optional<NameMark> mark;
    for (auto it = std::sregex_iterator (stem.begin(), stem.end(), pattern); it != std::sregex_iterator(); ++it)
    {
        const auto& match = *it;
        const auto start = static_cast<std::size_t> (match.position (0));
        mark = NameMark { std::stoi (match[2].str()), stem.substr (0, start) + stem.substr (start + static_cast<std::size_t> (match.length (0))) };
    }
    return mark;
}

} // namespace ZentraphineTool
