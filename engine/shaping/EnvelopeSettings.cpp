#include "engine/shaping/EnvelopeSettings.h"

#include "persistence/TreeElementWriter.h"
#include "persistence/RecordXml.h"

namespace SamplerEngine
{

void EnvelopeSettings::writeXml (Persistence::ElementWriter& writer, const Persistence::ExtraAttribute& attribute) const
{
    using namespace Persistence;
    writer.startElement ("envelope");
    writer.addAttribute (attribute);
    writer.addTextElement ("attack", shortestReal (getAttack()));
    writer.addTextElement ("decay", shortestReal (getDecay()));
    writer.addTextElement ("sustain", shortestReal (getSustain()));
    writer.addTextElement ("release", shortestReal (getRelease()));
    writer.endElement();
}

void EnvelopeSettings::writeXml (Persistence::ElementWriter& writer) const
{
    writeXml (writer, {});
}

xmlNode* EnvelopeSettings::toXml() const
{
    return Persistence::treeOf (*this);
}

std::unique_ptr<EnvelopeSettings> EnvelopeSettings::fromXml (const xmlNode* element)
{
    using namespace Persistence;
    if (! isElementNamed (element, "envelope"))
        return nullptr;

    auto envelope = std::make_unique<EnvelopeSettings>();
    forEachChildElement (element, [&] (const xmlNode* child, std::string_view name)
    {
        if (name == "attack")       envelope->setAttack (widenedFloatText (child));
        else if (name == "decay")   envelope->setDecay (widenedFloatText (child));
        else if (name == "sustain") envelope->setSustain (widenedFloatText (child));
        else if (name == "release") envelope->setRelease (widenedFloatText (child));
    });
    return envelope;
}

} // namespace SamplerEngine
