#pragma once

#include "engine/core/Relaxed.h"
#include "persistence/XmlFwd.h"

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

/** The settings of a zone's filter, as the zone owns them and the editor
    edits them: type, normalised cutoff and resonance (what they mean:
    FilterState). Written on the message thread and read on the audio thread,
    so each is a relaxed atomic; voices copy them at every block start. */
class FilterSettings
{
public:
    /** The three settings as plain values, as a voice copies them. */
    struct Values
    {
        FilterType type = FilterType::None;
        double cutoff = 1.0;
        double resonance = 0.0;
    };

    // RT, CT.
    FilterSettings() noexcept = default;
    FilterSettings (const FilterSettings&) noexcept = default;
    FilterSettings& operator= (const FilterSettings&) noexcept = default;

    /** RT, CT: every setting, each read once. */
    Values getValues() const noexcept { return { type, cutoff, resonance }; }

    // Getters RT, CT; setters CT.
    FilterType getType() const noexcept { return type; }
    void setType (FilterType newType) noexcept { type = newType; }
    double getCutoff() const noexcept { return cutoff; }
    /** Clamps to [0, 1], stores and returns the stored value. */
    double setCutoff (double normalised) noexcept;
    double getResonance() const noexcept { return resonance; }
    double setResonance (double normalised) noexcept;

    /** CT: the `filter` element. */
    void writeXml (Persistence::ElementWriter& writer) const;
    xmlNode* toXml() const;
    /** CT: a new record from a `filter` element. */
    static std::unique_ptr<FilterSettings> fromXml (const xmlNode* element);

private:
    Relaxed<FilterType> type { FilterType::None };
    Relaxed<double> cutoff { 1.0 };
    Relaxed<double> resonance { 0.0 };
};

} // namespace SamplerEngine
