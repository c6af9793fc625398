#include "engine/shaping/FilterState.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <numbers>

namespace SamplerEngine
{

namespace
{
    constexpr double minCutoffHz = 1.0;
    constexpr double cutoffSpanHz = 15999.0;
    constexpr double minDamping = 0.1;
    constexpr double dampingSpan = std::numbers::sqrt2 - minDamping;

    using Coefficients = std::array<double, 5>;   // b0, b1, b2, a1, a2

    // Bilinear transform of the second-order prototype with the cutoff
    // prewarped: the gain at fc is exactly 1/m, at DC (low-pass) or at
    // Nyquist (high-pass) exactly 1.
    Coefficients lowPass (double k, double m) noexcept
    {
        const double n = 1.0 / (1.0 + m * k + k * k);
        return { n, 2.0 * n, n, 2.0 * (1.0 - k * k) * n, (1.0 - m * k + k * k) * n };
    }

    Coefficients highPass (double k, double m) noexcept
    {
        const double n = 1.0 / (1.0 + m * k + k * k);
        return { n, -2.0 * n, n, 2.0 * (k * k - 1.0) * n, (1.0 - m * k + k * k) * n };
    }

    Coefficients design (FilterType type, double c, double r, double sampleRate) noexcept
    {
        // Without the limit, fc reaches or passes Nyquist at 32 kHz and below,
        // where tan() turns the design unstable.
        const double fc = std::min (minCutoffHz + cutoffSpanHz * c, FilterState::maxCutoffRatio * sampleRate);
        const double m = dampingSpan * (1.0 - r) + minDamping;
        const double w = std::numbers::pi * fc / sampleRate;

        switch (type)
        {
            case FilterType::LowPass: return lowPass (1.0 / std::tan (w), m);
            case FilterType::HighPass: return highPass (std::tan (w), m);
            case FilterType::None:
            default: return { 1.0, 0.0, 0.0, 0.0, 0.0 };
        }
    }
}

std::array<double, 5> FilterState::coefficientsFor (double sampleRate) const noexcept
{
    // A cutoff of 0 stays 0 however many octaves it is raised (inf × 0
    // would be NaN); a NaN modulation leaves the setting as it is.
    const double cutoff = values.cutoff;
    const double raised = std::exp2 (cutoffMod) * cutoff;
    const double c = std::clamp (std::isnan (raised) ? cutoff : raised, 0.0, 1.0);
    const double moved = resonanceMod / 100.0 + values.resonance;
    const double r = std::clamp (std::isnan (moved) ? values.resonance : moved, 0.0, 1.0);
    return design (values.type, c, r, sampleRate);
}

const std::array<double, 5>& FilterState::coefficients (double sampleRate) noexcept
{
    const auto same = [] (double a, double b) { return std::bit_cast<std::uint64_t> (a) == std::bit_cast<std::uint64_t> (b); };
    if (! (designed.valid && designed.values.type == values.type && same (designed.values.cutoff, values.cutoff)
           && same (designed.values.resonance, values.resonance) && same (designed.cutoffMod, cutoffMod)
           && same (designed.resonanceMod, resonanceMod) && same (designed.sampleRate, sampleRate)))
    {
        designedCoefficients = coefficientsFor (sampleRate);
        designed = { values, cutoffMod, resonanceMod, sampleRate, true };
    }
    return designedCoefficients;
}

} // namespace SamplerEngine
