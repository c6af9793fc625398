#pragma once

#include "engine/zone/ModTypes.h"

#include <string>

namespace SamplerEngine
{

/** Amount range, step, default, unit text and number format of a modulation
    destination, as the editor's amount control uses them. */
struct ModDestinationInfo
{
    ModDestination destination;
    double minimum;
    double maximum;
    double step;
    double defaultValue;
    const char* unit;      // "oct", "%", "st" or ""
    const char* format;    // "{:.2f}", "{:.1f}" or ""

    /** The row of a destination (1 … 6); the None row for any other value. */
    static const ModDestinationInfo& get (ModDestination destination) noexcept;

    /** The amount formatted with the row's format, followed directly by its unit ("12.0st", "-0.08oct"). */
    std::string formatAmount (double amount) const;
};

} // namespace SamplerEngine
