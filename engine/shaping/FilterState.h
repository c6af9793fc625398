#pragma once

#include "engine/shaping/FilterSettings.h"

#include <array>

namespace SamplerEngine
{

/** A voice's running stereo two-pole (biquad) low-pass / high-pass filter:
    a plain copy of its zone's FilterSettings (taken at voice start and again
    at every block start), the modulation inputs (cutoff in octaves,
    resonance in percent) and the double-precision memory. RT: only the
    thread rendering the voice touches it. FilterMix (engine/voice/) runs the
    recursion over it.

    Per block:  c = clamp(2^cutoffMod * cutoff, 0, 1), fc = 1 + 15999 c Hz,
                r = clamp(resonanceMod / 100 + resonance, 0, 1),
                m = (sqrt2 - 0.1)(1 - r) + 0.1  (the damping, 1/Q),
                w = pi fc / fs,
    LowPass:  k = 1/tan w,  H(z) = n (1 + 2 z^-1 + z^-2) / (1 + a1 z^-1 + a2 z^-2)
    HighPass: k = tan w,    H(z) = n (1 - 2 z^-1 + z^-2) / (1 + a1 z^-1 + a2 z^-2)
    with n = 1 / (1 + m k + k^2); any other type is H(z) = 1 (the memory still
    runs). fc is kept below maxCutoffRatio * fs so that the design stays stable
    at sample rates of 32 kHz and below. */
class FilterState
{
public:
    /** fc never exceeds this fraction of the sample rate (below Nyquist). */
    static constexpr double maxCutoffRatio = 0.49;

    /** The settings a new record has, no modulation, the memory at zero. */
    FilterState() noexcept = default;

    /** A voice's start: the record's settings, no modulation, the memory at zero. */
    void startFrom (const FilterSettings& settings) noexcept
    {
        *this = FilterState();
        values = settings.getValues();
    }
    /** Type, cutoff and resonance only (modulations and memory stay). */
    void copySettingsFrom (const FilterSettings& settings) noexcept { values = settings.getValues(); }

    /** The settings it runs on (as of the last copy). */
    const FilterSettings::Values& getSettings() const noexcept { return values; }
    FilterType getType() const noexcept { return values.type; }

    // The modulation inputs.
    double getCutoffMod() const noexcept { return cutoffMod; }
    void setCutoffMod (double octaves) noexcept { cutoffMod = octaves; }
    double getResonanceMod() const noexcept { return resonanceMod; }
    void setResonanceMod (double percent) noexcept { resonanceMod = percent; }

    /** RT, CT: b0, b1, b2, a1, a2 of H(z) for the settings and modulations as they are. */
    std::array<double, 5> coefficientsFor (double sampleRate) const noexcept;
    /** RT: coefficientsFor, designed afresh only when a setting, a
        modulation or the rate differs (bit for bit) from the last design's:
        a held note's filter is designed once, not at every block. */
    const std::array<double, 5>& coefficients (double sampleRate) noexcept;

    /** left x[n-1], left x[n-2], right x[n-1], right x[n-2],
        left y[n-1], left y[n-2], right y[n-1], right y[n-2] */
    using Memory = std::array<double, 8>;
    const Memory& getMemory() const noexcept { return memory; }
    Memory& getMemory() noexcept { return memory; }

private:
    FilterSettings::Values values;
    double cutoffMod = 0.0;
    double resonanceMod = 0.0;
    Memory memory {};

    /** What the last design of coefficients() was made from, and what it gave. */
    struct Design
    {
        FilterSettings::Values values;
        double cutoffMod = 0.0, resonanceMod = 0.0, sampleRate = 0.0;
        bool valid = false;
    };
    Design designed;
    std::array<double, 5> designedCoefficients {};
};

} // namespace SamplerEngine
