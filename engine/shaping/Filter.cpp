#include "engine/shaping/Filter.h"

#include "engine/voice/FilterMix.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace SamplerEngine
{

namespace
{
    constexpr double minCutoffHz = 1.0;
    constexpr double cutoffSpanHz = 15999.0;
    constexpr double minDamping = 0.1;
    constexpr double dampingSpan = std::numbers::sqrt2 - minDamping;

    struct Coefficients
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    };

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
        const double fc = std::min (minCutoffHz + cutoffSpanHz * c, Filter::maxCutoffRatio * sampleRate);
        const double m = dampingSpan * (1.0 - r) + minDamping;
        const double w = std::numbers::pi * fc / sampleRate;

        switch (type)
        {
            case FilterType::LowPass: return lowPass (1.0 / std::tan (w), m);
            case FilterType::HighPass: return highPass (std::tan (w), m);
            case FilterType::None:
            default: return {};
        }
    }

    Coefficients coefficientsOf (const Filter& filter, double sampleRate) noexcept
    {
        // A cutoff of 0 stays 0 however many octaves it is raised (inf × 0
        // would be NaN); a NaN modulation leaves the setting as it is.
        const double cutoff = filter.getCutoff();
        const double raised = std::exp2 (filter.getCutoffMod()) * cutoff;
        const double c = std::clamp (std::isnan (raised) ? cutoff : raised, 0.0, 1.0);
        const double moved = filter.getResonanceMod() / 100.0 + filter.getResonance();
        const double r = std::clamp (std::isnan (moved) ? filter.getResonance() : moved, 0.0, 1.0);
        return design (filter.getType(), c, r, sampleRate);
    }

    struct ChannelMemory
    {
        double x1, x2, y1, y2;

        double next (const Coefficients& k, double x) noexcept
        {
            const double y = k.b0 * x + k.b1 * x1 + k.b2 * x2 - k.a1 * y1 - k.a2 * y2;
            y2 = y1;
            y1 = y;
            x2 = x1;
            x1 = x;
            return y;
        }
    };
}

const char* filterTypeName (FilterType type) noexcept
{
    switch (type)
    {
        case FilterType::LowPass: return "LowPass";
        case FilterType::HighPass: return "HighPass";
        case FilterType::None:
        default: return "None";
    }
}

std::vector<FilterType> allFilterTypes()
{
    return { FilterType::None, FilterType::LowPass, FilterType::HighPass };
}

Filter::Filter (const Filter& other) noexcept
    : type (other.type),
      cutoffMod (other.cutoffMod),
      cutoff (other.cutoff),
      resonance (other.resonance),
      resonanceMod (other.resonanceMod)
{
}

Filter& Filter::operator= (const Filter& other) noexcept
{
    type = other.type;
    cutoffMod = other.cutoffMod;
    cutoff = other.cutoff;
    resonance = other.resonance;
    resonanceMod = other.resonanceMod;
    memory.fill (0.0);
    return *this;
}

void Filter::copySettingsFrom (const Filter& other) noexcept
{
    type = other.type;
    cutoff = other.cutoff;
    resonance = other.resonance;
}

double Filter::setCutoff (double normalised) noexcept
{
    cutoff = std::clamp (normalised, 0.0, 1.0);
    return cutoff;
}

double Filter::setResonance (double normalised) noexcept
{
    resonance = std::clamp (normalised, 0.0, 1.0);
    return resonance;
}

static_assert (FilterMix::maxLanes == 2 * Filter::maxGroup, "a group of stereo filters fills the lanes");

std::array<double, 5> Filter::coefficientsFor (double sampleRate) const noexcept
{
    const auto k = coefficientsOf (*this, sampleRate);
    return { k.b0, k.b1, k.b2, k.a1, k.a2 };
}

void Filter::processGroup (Filter* const* filters, float* const* lefts, float* const* rights,
                           std::size_t numFilters, std::uint32_t count, double sampleRate) noexcept
{
    FilterMix mix (count, sampleRate, FilterMix::Output::store);
    for (std::size_t first = 0; first < numFilters; first += maxGroup)
    {
        const auto n = std::min (numFilters - first, maxGroup);
        for (std::size_t f = first; f < first + n; ++f)
            mix.add (*filters[f], lefts[f], rights[f], lefts[f], rights[f]);
        mix.flush();
    }
}

void Filter::process (float* left, float* right, std::uint32_t count, double sampleRate) noexcept
{
    if (count == 0)
        return;

    const auto k = coefficientsOf (*this, sampleRate);

    // The channels are independent, so running them side by side gives the
    // same numbers as one after the other while their recursions overlap.
    ChannelMemory l { memory[0], memory[1], memory[4], memory[5] };
    ChannelMemory rt { memory[2], memory[3], memory[6], memory[7] };

    for (std::uint32_t i = 0; i < count; ++i)
    {
        left[i] = static_cast<float> (l.next (k, left[i]));
        right[i] = static_cast<float> (rt.next (k, right[i]));
    }

    memory = { l.x1, l.x2, rt.x1, rt.x2, l.y1, l.y2, rt.y1, rt.y2 };
}

} // namespace SamplerEngine

//==============================================================================
// Document form.

#include "persistence/OwnedElement.h"
#include "persistence/RecordXml.h"

namespace SamplerEngine
{

namespace
{
    /** Cutoff and resonance are read into 0 … 1; a "nan" text counts as the bottom
        of the range, since a NaN setting would silence the voice for good. */
    double unitSettingText (const xmlNode* element)
    {
        const auto value = Persistence::parseFloat (Persistence::elementText (element));
        return std::isnan (value) ? 0.0 : std::clamp (static_cast<double> (value), 0.0, 1.0);
    }

    FilterType filterTypeFromText (std::string_view text)
    {
        const auto name = Persistence::toLower (Persistence::firstToken (text));
        if (name == "lowpass")  return FilterType::LowPass;
        if (name == "highpass") return FilterType::HighPass;
        return FilterType::None;
    }
}

xmlNode* Filter::toXml() const
{
    using namespace Persistence;
    OwnedElement element ("filter");
    addTextElement (element.get(), "cutoff", shortestReal (getCutoff()));
    addTextElement (element.get(), "resonance", shortestReal (getResonance()));
    addTextElement (element.get(), "type", filterTypeName (getType()));
    return element.release();
}

std::unique_ptr<Filter> Filter::fromXml (const xmlNode* element)
{
    using namespace Persistence;
    if (! isElementNamed (element, "filter"))
        return nullptr;

    auto filter = std::make_unique<Filter>();
    forEachChildElement (element, [&] (const xmlNode* child, std::string_view name)
    {
        if (name == "cutoff")         filter->setCutoff (unitSettingText (child));
        else if (name == "resonance") filter->setResonance (unitSettingText (child));
        else if (name == "type")      filter->setType (filterTypeFromText (elementText (child)));
    });
    return filter;
}

} // namespace SamplerEngine
