#pragma once

#include "gui/sections/UISectionEG.h"

namespace SamplerGUI
{

/** "AEG": the amplitude envelope of the selected zones. */
class UISectionAEG : public UISectionEG
{
public:
    explicit UISectionAEG (UIPage& page);

    SamplerEngine::EnvelopeSettings* getEnvelope (const SamplerEngine::Zone& zone) const override;
};

} // namespace SamplerGUI
