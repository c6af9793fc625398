#include "engine/zone/ModTypes.h"

#include <cmath>

namespace SamplerEngine
{

const char* modSourceName (ModSource source) noexcept
{
    switch (source)
    {
        case ModSource::AEG: return "AEG";
        case ModSource::EG2: return "EG2";
        case ModSource::Velocity: return "Velocity";
        case ModSource::AbsNote: return "AbsNote";
        case ModSource::RelNote: return "RelNote";
        case ModSource::LFO1: return "LFO1";
        case ModSource::LFO2: return "LFO2";
        case ModSource::LFO3: return "LFO3";
        case ModSource::ModWheel: return "ModWheel";
        case ModSource::RandomPositive: return "Random+";
        case ModSource::RandomBipolar: return "Random+-";
        case ModSource::Gate: return "Gate";
        case ModSource::IsWithinLoop: return "IsWithinLoop";
        case ModSource::None:
        default: return "None";
    }
}

const char* modDestinationName (ModDestination destination) noexcept
{
    switch (destination)
    {
        case ModDestination::FilterCutoff: return "FilterCutoff";
        case ModDestination::FilterResonance: return "FilterResonance";
        case ModDestination::Pitch: return "Pitch";
        case ModDestination::Pan: return "Pan";
        case ModDestination::Amp: return "Amp";
        case ModDestination::None:
        default: return "None";
    }
}

const char* modMathFunctionName (ModMathFunction function) noexcept
{
    switch (function)
    {
        case ModMathFunction::OneMinus: return "1-x";
        case ModMathFunction::BipolarToUnipolar: return "+-->+";
        case ModMathFunction::UnipolarToBipolar: return "+->+-";
        case ModMathFunction::Square: return "x^2";
        case ModMathFunction::Cube: return "x^3";
        case ModMathFunction::Abs: return "abs";
        case ModMathFunction::Negate: return "-x";
        case ModMathFunction::Identity:
        default: return "x";
    }
}

namespace
{
    template <typename Enum>
    std::vector<Enum> ascending (Enum first, Enum last)
    {
        std::vector<Enum> values;
        for (auto v = static_cast<std::int32_t> (first); v <= static_cast<std::int32_t> (last); ++v)
            values.push_back (static_cast<Enum> (v));
        return values;
    }
}

std::vector<ModSource> allModSources()
{
    return ascending (ModSource::None, ModSource::IsWithinLoop);
}

std::vector<ModDestination> allModDestinations()
{
    return ascending (ModDestination::None, ModDestination::Amp);
}

std::vector<ModMathFunction> allModMathFunctions()
{
    return ascending (ModMathFunction::Identity, ModMathFunction::Negate);
}

double applyModMathFunction (ModMathFunction function, double v) noexcept
{
    switch (function)
    {
        case ModMathFunction::OneMinus: return 1.0 - v;
        case ModMathFunction::BipolarToUnipolar: return (v + 1.0) * 0.5;
        case ModMathFunction::UnipolarToBipolar: return 2.0 * v - 1.0;
        case ModMathFunction::Square: return v * v;
        case ModMathFunction::Cube: return v * v * v;
        case ModMathFunction::Abs: return std::abs (v);
        case ModMathFunction::Negate: return -v;
        case ModMathFunction::Identity:
        default: return v;
    }
}

} // namespace SamplerEngine
