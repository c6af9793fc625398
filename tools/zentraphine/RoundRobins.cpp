#include "tools/zentraphine/RoundRobins.h"

#include <regex>

namespace ZentraphineTool
{

namespace
{
    // A token of its own, as the velocity mark is (VelocityLayers), with the
    // separator before it, which goes when the mark is taken out.
    const std::regex& markPattern()
    {
        static const std::regex pattern (R"((^|[^A-Za-z0-9#])rr([0-9]{1,3})(?=$|[^A-Za-z0-9#]))", std::regex::icase);
        return pattern;
    }
}

std::optional<RoundRobins::Mark> RoundRobins::markIn (const std::string& stem)
{
    std::optional<Mark> mark;
    for (auto it = std::sregex_iterator (stem.begin(), stem.end(), markPattern()); it != std::sregex_iterator(); ++it)
    {
        const auto& match = *it;
        const auto start = static_cast<std::size_t> (match.position (0));
        mark = Mark { std::stoi (match[2].str()), stem.substr (0, start) + stem.substr (start + static_cast<std::size_t> (match.length (0))) };
    }
    return mark;
}

} // namespace ZentraphineTool
