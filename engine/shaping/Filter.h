#pragma once

#include "engine/core/Relaxed.h"
#include "persistence/XmlFwd.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace SamplerEngine
{

enum class FilterType : std::int32_t
{
    None = 1,
    LowPass = 2,
    HighPass = 3
};

/** RT, CT: "LowPass" for 2, "HighPass" for 3, "None" for anything else. */
const char* filterTypeName (FilterType type) noexcept;
/** CT: the types the editor offers, ascending: None, LowPass, HighPass. */
std::vector<FilterType> allFilterTypes();

/** Stereo two-pole (biquad) low-pass / high-pass filter.

    Settings (type, normalised cutoff and resonance) are relaxed atomics written
    by the message thread; a voice's copy also carries the modulation inputs
    (cutoff in octaves, resonance in percent) and the double-precision memory,
    touched only on the audio thread.

    Per block:  c = clamp(2^cutoffMod * cutoff, 0, 1), fc = 1 + 15999 c Hz,
                r = clamp(resonanceMod / 100 + resonance, 0, 1),
                m = (sqrt2 - 0.1)(1 - r) + 0.1  (the damping, 1/Q),
                w = pi fc / fs,
    LowPass:  k = 1/tan w,  H(z) = n (1 + 2 z^-1 + z^-2) / (1 + a1 z^-1 + a2 z^-2)
    HighPass: k = tan w,    H(z) = n (1 - 2 z^-1 + z^-2) / (1 + a1 z^-1 + a2 z^-2)
    with n = 1 / (1 + m k + k^2). fc is kept below maxCutoffRatio * fs so that
    the design stays stable at sample rates of 32 kHz and below. */
class Filter
{
public:
    /** fc never exceeds this fraction of the sample rate (below Nyquist). */
    static constexpr double maxCutoffRatio = 0.49;

    /** RT, CT (a voice copies its zone's filter at note-on). */
    Filter() noexcept = default;
    /** RT, CT: copies type, cutoff, resonance and both modulations; the memory starts at zero. */
    Filter (const Filter& other) noexcept;
    Filter& operator= (const Filter& other) noexcept;

    /** RT: type, cutoff and resonance only (modulations and memory stay). */
    void copySettingsFrom (const Filter& other) noexcept;

    // Settings. Getters RT, CT; setters CT.
    FilterType getType() const noexcept { return type; }
    void setType (FilterType newType) noexcept { type = newType; }
    double getCutoff() const noexcept { return cutoff; }
    /** Clamps to [0, 1], stores and returns the stored value. */
    double setCutoff (double normalised) noexcept;
    double getResonance() const noexcept { return resonance; }
    double setResonance (double normalised) noexcept;

    // RT: the modulation inputs of a voice's copy.
    double getCutoffMod() const noexcept { return cutoffMod; }
    void setCutoffMod (double octaves) noexcept { cutoffMod = octaves; }
    double getResonanceMod() const noexcept { return resonanceMod; }
    void setResonanceMod (double percent) noexcept { resonanceMod = percent; }

    /** RT, CT: b0, b1, b2, a1, a2 of H(z) for the settings and modulations as they are. */
    std::array<double, 5> coefficientsFor (double sampleRate) const noexcept;

    /** RT: filters both buffers in place; coefficients once per call. */
    void process (float* left, float* right, std::uint32_t count, double sampleRate) noexcept;

    /** The most filters processGroup runs side by side. */
    static constexpr std::size_t maxGroup = 4;

    /** RT: filters[i].process (lefts[i], rights[i], count, sampleRate) for every
        i below numFilters, bit for bit, but run side by side (FilterMix, in
        place), so that one filter's feedback latency is spent on the others'
        arithmetic. Groups of more than maxGroup filters run maxGroup at a
        time. The buffers must not overlap. */
    static void processGroup (Filter* const* filters, float* const* lefts, float* const* rights,
                              std::size_t numFilters, std::uint32_t count, double sampleRate) noexcept;

    /** RT: the memory of a voice's copy. */
    const std::array<double, 8>& getMemory() const noexcept { return memory; }

    /** CT: the `filter` element. */
    xmlNode* toXml() const;
    /** CT: a new filter from a `filter` element. */
    static std::unique_ptr<Filter> fromXml (const xmlNode* element);

private:
    friend class FilterMix;   // runs the recursion on the memory itself

    Relaxed<FilterType> type { FilterType::None };
    double cutoffMod = 0.0;
    Relaxed<double> cutoff { 1.0 };
    Relaxed<double> resonance { 0.0 };
    double resonanceMod = 0.0;
    // left x[n-1], left x[n-2], right x[n-1], right x[n-2],
    // left y[n-1], left y[n-2], right y[n-1], right y[n-2]
    std::array<double, 8> memory {};
};

} // namespace SamplerEngine
