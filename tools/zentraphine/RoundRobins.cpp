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
    return NameMark::lastIn (stem, markPattern());
}

} // namespace ZentraphineTool
