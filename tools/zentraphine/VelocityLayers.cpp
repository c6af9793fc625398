#include "tools/zentraphine/VelocityLayers.h"

#include <regex>

namespace ZentraphineTool
{

namespace
{
    constexpr std::int64_t velocityCount = 128;

    // The mark is a token of its own, as note names are (NoteNameMapper), with
    // the separator before it, which goes when the mark is taken out.
    const std::regex& markPattern()
    {
        static const std::regex pattern (R"((^|[^A-Za-z0-9#])(?:v|vl|vel|velo|velocity)([0-9]{1,3})(?=$|[^A-Za-z0-9#]))",
                                         std::regex::icase);
        return pattern;
    }
}

std::optional<VelocityLayers::Mark> VelocityLayers::markIn (const std::string& stem)
{
    return NameMark::lastIn (stem, markPattern());
}

VelocityLayers::Range VelocityLayers::rangeOf (std::size_t index, std::size_t count) noexcept
{
    if (count == 0)
        return { 0, static_cast<std::int32_t> (velocityCount - 1) };
    const auto i = static_cast<std::int64_t> (index), n = static_cast<std::int64_t> (count);
    return { static_cast<std::int32_t> (i * velocityCount / n), static_cast<std::int32_t> ((i + 1) * velocityCount / n - 1) };
}

} // namespace ZentraphineTool
