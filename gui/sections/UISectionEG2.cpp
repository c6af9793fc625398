#include "gui/sections/UISectionEG2.h"

#include "engine/zone/Zone.h"

namespace SamplerGUI
{

UISectionEG2::UISectionEG2 (UIPage& owner) : UISectionEG (owner, "EG2")
{
}

SamplerEngine::EnvelopeSettings* UISectionEG2::getEnvelope (const SamplerEngine::Zone& zone) const
{
    return zone.getEG2();
}

} // namespace SamplerGUI
