#pragma once

#include "gui/framework/UISection.h"
#include "gui/framework/ZoneSettingBinding.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace SamplerGUI
{

/** "Layering": how the selected zones blend with their neighbours. The
    velocities over which each fades in and out, the fades' curve, and how a
    voice reads its wave between two frames. Each fade stays ordered: an end
    moved past the other pushes it along. */
class UISectionLayering : public UISection
{
public:
    explicit UISectionLayering (UIPage& page);

    void refresh() override;

    CycleComponent& getFadeInLowCycle() noexcept { return fadeInLowCycle; }
    CycleComponent& getFadeInHighCycle() noexcept { return fadeInHighCycle; }
    CycleComponent& getFadeOutLowCycle() noexcept { return fadeOutLowCycle; }
    CycleComponent& getFadeOutHighCycle() noexcept { return fadeOutHighCycle; }
    juce::ComboBox& getCurveBox() noexcept { return curveBox; }
    juce::ComboBox& getInterpolationBox() noexcept { return interpolationBox; }

private:
    void bindSettings();

    juce::Label fadeInLowCaption { {}, "X-in lo" };
    CycleComponent fadeInLowCycle;
    juce::Label fadeInHighCaption { {}, "X-in hi" };
    CycleComponent fadeInHighCycle;
    juce::Label fadeOutLowCaption { {}, "X-out lo" };
    CycleComponent fadeOutLowCycle;
    juce::Label fadeOutHighCaption { {}, "X-out hi" };
    CycleComponent fadeOutHighCycle;
    juce::Label curveCaption { {}, "Curve" };
    juce::ComboBox curveBox { "Curve" };
    juce::Label interpolationCaption { {}, "Interp." };
    juce::ComboBox interpolationBox { "Interpolation" };
    ZoneSettingBinding binding { *this };
};

} // namespace SamplerGUI
