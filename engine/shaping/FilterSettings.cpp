#include "engine/shaping/FilterSettings.h"

#include "persistence/TreeElementWriter.h"
#include "persistence/RecordXml.h"

#include <algorithm>
#include <cmath>

namespace SamplerEngine
{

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

double FilterSettings::setCutoff (double normalised) noexcept
{
    cutoff = std::clamp (normalised, 0.0, 1.0);
    return cutoff;
}

double FilterSettings::setResonance (double normalised) noexcept
{
    resonance = std::clamp (normalised, 0.0, 1.0);
    return resonance;
}

//==============================================================================
// Document form.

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

void FilterSettings::writeXml (Persistence::ElementWriter& writer) const
{
    using namespace Persistence;
    writer.startElement ("filter");
    writer.addTextElement ("cutoff", shortestReal (getCutoff()));
    writer.addTextElement ("resonance", shortestReal (getResonance()));
    writer.addTextElement ("type", filterTypeName (getType()));
    writer.endElement();
}

xmlNode* FilterSettings::toXml() const
{
    return Persistence::treeOf (*this);
}

std::unique_ptr<FilterSettings> FilterSettings::fromXml (const xmlNode* element)
{
    using namespace Persistence;
    if (! isElementNamed (element, "filter"))
        return nullptr;

    auto filter = std::make_unique<FilterSettings>();
    forEachChildElement (element, [&] (const xmlNode* child, std::string_view name)
    {
        if (name == "cutoff")         filter->setCutoff (unitSettingText (child));
        else if (name == "resonance") filter->setResonance (unitSettingText (child));
        else if (name == "type")      filter->setType (filterTypeFromText (elementText (child)));
    });
    return filter;
}

} // namespace SamplerEngine
