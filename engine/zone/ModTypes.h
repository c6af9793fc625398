#pragma once

#include <cstdint>
#include <vector>

namespace SamplerEngine
{

enum class ModSource : std::int32_t
{
    None = 1,
    AEG = 2,
    EG2 = 3,
    Velocity = 4,
    AbsNote = 5,
    RelNote = 6,
    LFO1 = 7,
    LFO2 = 8,
    LFO3 = 9,
    ModWheel = 10,
    RandomPositive = 11,
    RandomBipolar = 12,
    Gate = 13,
    IsWithinLoop = 14
};

enum class ModDestination : std::int32_t
{
    None = 1,
    FilterCutoff = 2,
    FilterResonance = 3,
    Pitch = 4,
    Pan = 5,
    Amp = 6
};

enum class ModMathFunction : std::int32_t
{
    Identity = 1,       // "x"
    OneMinus = 2,       // "1-x"
    BipolarToUnipolar = 3, // "+-->+"
    UnipolarToBipolar = 4, // "+->+-"
    Square = 5,         // "x^2"
    Cube = 6,           // "x^3"
    Abs = 7,            // "abs"
    Negate = 8          // "-x"
};

/** Display names; "None" for a source or destination outside the list, "x" for a math function outside it. */
const char* modSourceName (ModSource source) noexcept;
const char* modDestinationName (ModDestination destination) noexcept;
const char* modMathFunctionName (ModMathFunction function) noexcept;

/** The editor's lists, ascending. */
std::vector<ModSource> allModSources();
std::vector<ModDestination> allModDestinations();
std::vector<ModMathFunction> allModMathFunctions();

/** The function applied to an already scaled value; values outside 2 … 8 act as "x". */
double applyModMathFunction (ModMathFunction function, double v) noexcept;

} // namespace SamplerEngine
