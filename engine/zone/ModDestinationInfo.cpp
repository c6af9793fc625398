#include "engine/zone/ModDestinationInfo.h"

#include <array>
#include <charconv>
#include <cstring>

namespace SamplerEngine
{

namespace
{
    constexpr double semitoneInOctaves = 1.0 / 12.0;

    // Built once (constant initialisation) and never changed.
    constexpr std::array<ModDestinationInfo, 6> rows {{
        { ModDestination::None,            0.0,   1.0,   0.1,                0.0, "",    "" },
        { ModDestination::FilterCutoff,    -8.0,  8.0,   semitoneInOctaves,  0.0, "oct", "{:.2f}" },
        { ModDestination::FilterResonance, -100.0, 100.0, 0.1,               0.0, "%",   "{:.1f}" },
        { ModDestination::Pitch,           -96.0, 96.0,  0.1,                0.0, "st",  "{:.1f}" },
        { ModDestination::Pan,             -100.0, 100.0, 0.1,               0.0, "%",   "{:.1f}" },
        { ModDestination::Amp,             -100.0, 100.0, 0.1,               0.0, "%",   "{:.1f}" },
    }};

    /** The digits after the point of a "{:.Nf}" pattern; -1 for any other pattern. */
    int fixedPrecision (const char* format) noexcept
    {
        const auto length = std::strlen (format);
        if (length != 6 || std::strncmp (format, "{:.", 3) != 0 || std::strcmp (format + 4, "f}") != 0)
            return -1;
        const char digit = format[3];
        return digit >= '0' && digit <= '9' ? digit - '0' : -1;
    }
}

const ModDestinationInfo& ModDestinationInfo::get (ModDestination destination) noexcept
{
    const auto value = static_cast<std::int32_t> (destination);
    if (value < 1 || value > static_cast<std::int32_t> (rows.size()))
        return rows[0];
    return rows[static_cast<std::size_t> (value - 1)];
}

std::string ModDestinationInfo::formatAmount (double amount) const
{
    std::string text;
    const int precision = fixedPrecision (format);
    if (precision >= 0)
    {
        // Locale-independent fixed notation, rounded like printf's "%.Nf".
        std::array<char, 400> buffer {};   // room for any finite double in fixed notation
        const auto result = std::to_chars (buffer.data(), buffer.data() + buffer.size(), amount,
                                           std::chars_format::fixed, precision);
        if (result.ec == std::errc())
            text.assign (buffer.data(), result.ptr);
    }
    return text + unit;
}

} // namespace SamplerEngine
