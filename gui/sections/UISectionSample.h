#pragma once

#include "gui/framework/UISection.h"
#include "gui/framework/ValueSlider.h"
#include "gui/framework/ZoneSettingBinding.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace SamplerGUI
{

/** "Sample": detune, reverse and play mode of every selected zone. */
class UISectionSample : public UISection
{
public:
    explicit UISectionSample (UIPage& page);

    void refresh() override;
    void resized() override;

    juce::Label& getDetuneLabel() noexcept { return detuneLabel; }
    ValueSlider& getDetuneSlider() noexcept { return detuneSlider; }
    juce::ComboBox& getPlayModeBox() noexcept { return playModeBox; }
    juce::TextButton& getReverseButton() noexcept { return reverseButton; }

private:
    juce::Label detuneLabel { "Detune", "Detune:" };
    ValueSlider detuneSlider { "Detune" };
    juce::ComboBox playModeBox { "Play Mode" };
    juce::TextButton reverseButton { "Reverse" };
    ZoneSettingBinding binding { *this };
};

} // namespace SamplerGUI
