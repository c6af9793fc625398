#include "engine/shaping/Envelope.h"

#include <algorithm>

namespace SamplerEngine
{

void Envelope::copySettingsFrom (const Envelope& other) noexcept
{
    attack = other.attack;
    decay = other.decay;
    sustain = other.sustain;
    release = other.release;
}

void Envelope::trigger() noexcept
{
    value = 0.0;
    stage = EnvelopeStage::Attack;
}

void Envelope::noteOff() noexcept
{
    if (stage != EnvelopeStage::Finished && stage != EnvelopeStage::Idle)
        stage = EnvelopeStage::Release;
}

double Envelope::segmentTime (double knob) noexcept
{
    // The law's order, 10 × (c²): (10 × c) × c differs in the last bit for many knobs.
    const auto c = std::clamp (knob, 0.0, 1.0);
    return 10.0 * (c * c);
}

// Every segment moves one full scale per segmentTime() seconds, whatever level
// it starts from. A knob of exactly 0 jumps; a negative knob gives an infinite
// increment, which lands in the same place.
void Envelope::step (double dtSeconds) noexcept
{
    switch (stage)
    {
        case EnvelopeStage::Attack:
        {
            const double knob = attack;
            value = knob == 0.0 ? 1.0 : value + dtSeconds / segmentTime (knob);
            if (value >= 1.0)
            {
                value = 1.0;
                stage = EnvelopeStage::Decay;
            }
            break;
        }
        case EnvelopeStage::Decay:
        {
            const double knob = decay;
            const double level = sustain;
            value = knob == 0.0 ? level : value - dtSeconds / segmentTime (knob);
            if (value <= level)
            {
                value = level;
                stage = EnvelopeStage::Sustain;
            }
            break;
        }
        case EnvelopeStage::Sustain:
            value = sustain;
            break;
        case EnvelopeStage::Release:
        {
            const double knob = release;
            value = knob == 0.0 ? 0.0 : value - dtSeconds / segmentTime (knob);
            if (value <= 0.0)
            {
                value = 0.0;
                stage = EnvelopeStage::Finished;
            }
            break;
        }
        case EnvelopeStage::Finished:
        case EnvelopeStage::Idle:
        default:
            break;
    }
}

} // namespace SamplerEngine

//==============================================================================
// Document form.

#include "persistence/OwnedElement.h"
#include "persistence/RecordXml.h"

namespace SamplerEngine
{

xmlNode* Envelope::toXml() const
{
    using namespace Persistence;
    OwnedElement element ("envelope");
    addTextElement (element.get(), "attack", shortestReal (getAttack()));
    addTextElement (element.get(), "decay", shortestReal (getDecay()));
    addTextElement (element.get(), "sustain", shortestReal (getSustain()));
    addTextElement (element.get(), "release", shortestReal (getRelease()));
    return element.release();
}

std::unique_ptr<Envelope> Envelope::fromXml (const xmlNode* element)
{
    using namespace Persistence;
    if (! isElementNamed (element, "envelope"))
        return nullptr;

    auto envelope = std::make_unique<Envelope>();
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
