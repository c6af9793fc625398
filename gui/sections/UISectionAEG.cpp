#include "gui/sections/UISectionAEG.h"

#include "engine/zone/Zone.h"

namespace SamplerGUI
{

UISectionAEG::UISectionAEG (UIPage& owner) : UISectionEG (owner, "AEG")
{
}

SamplerEngine::EnvelopeSettings* UISectionAEG::getEnvelope (const SamplerEngine::Zone& zone) const
{
    return zone.getAEG();
}

} // namespace SamplerGUI
