#pragma once

#include "gui/framework/UISection.h"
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

    juce::Slider& getCutoffSlider() noexcept { return cutoffSlider; }
    juce::Slider& getResonanceSlider() noexcept { return resonanceSlider; }
    juce::ComboBox& getTypeBox() noexcept { return typeBox; }

private:
    void makeSlider (juce::Slider& slider);

    juce::Slider cutoffSlider { "Cutoff" };
    juce::Label cutoffLabel { {}, "Cutoff:" };
    juce::Slider resonanceSlider { "Resonance" };
    juce::Label resonanceLabel { {}, "Reso:" };
    juce::ComboBox typeBox { "Type" };
    ZoneSettingBinding binding { *this };
};

} // namespace SamplerGUI
