#pragma once

#include "gui/framework/UISection.h"
#include "gui/framework/ValueSlider.h"
#include "gui/framework/ZoneSettingBinding.h"

namespace SamplerGUI
{

/** "Filter": type, cutoff and resonance of the selected zones' filter. Shows
    the representative zone's filter; every edit goes to all selected zones. */
class UISectionFilter : public UISection
{
public:
    explicit UISectionFilter (UIPage& page);

    void resized() override;
    void refresh() override;

    ValueSlider& getCutoffSlider() noexcept { return cutoffSlider; }
    ValueSlider& getResonanceSlider() noexcept { return resonanceSlider; }
    juce::ComboBox& getTypeBox() noexcept { return typeBox; }

private:
    void makeSlider (ValueSlider& slider);

    ValueSlider cutoffSlider { "Cutoff" };
    juce::Label cutoffLabel { {}, "Cutoff:" };
    ValueSlider resonanceSlider { "Resonance" };
    juce::Label resonanceLabel { {}, "Reso:" };
    juce::ComboBox typeBox { "Type" };
    ZoneSettingBinding binding { *this };
};

} // namespace SamplerGUI
