#include "engine/shaping/EnvelopeSettings.h"

#include "persistence/OwnedElement.h"
#include "persistence/RecordXml.h"

namespace SamplerEngine
{

xmlNode* EnvelopeSettings::toXml() const
{
    using namespace Persistence;
    OwnedElement element ("envelope");
    addTextElement (element.get(), "attack", shortestReal (getAttack()));
    addTextElement (element.get(), "decay", shortestReal (getDecay()));
    addTextElement (element.get(), "sustain", shortestReal (getSustain()));
    addTextElement (element.get(), "release", shortestReal (getRelease()));
    return element.release();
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
