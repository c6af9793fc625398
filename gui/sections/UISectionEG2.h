#pragma once

#include "gui/sections/UISectionEG.h"

namespace SamplerGUI
{

/** "EG2": the second envelope of the selected zones. */
class UISectionEG2 : public UISectionEG
{
public:
    explicit UISectionEG2 (UIPage& page);

    SamplerEngine::EnvelopeSettings* getEnvelope (const SamplerEngine::Zone& zone) const override;
};

} // namespace SamplerGUI
