#pragma once

#include "gui/framework/UISection.h"
#include "gui/framework/ValueSlider.h"
#include "gui/framework/ZoneSettingBinding.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace SamplerGUI
{

/** "Output": output bus, pan and gain of every selected zone. Gain shows in
    dB and is stored as a linear factor; pan shows in percent. */
class UISectionOutput : public UISection
{
public:
    explicit UISectionOutput (UIPage& page);

    void refresh() override;
    void resized() override;

    /** The slider value (dB) a linear gain shows: no gain at all shows the minimum. */
    static double decibelsOfGain (float gain) noexcept;
    /** The linear gain a slider value (dB) stores. */
    static float gainOfDecibels (double decibels) noexcept;

    juce::ComboBox& getOutputBusBox() noexcept { return outputBusBox; }
    ValueSlider& getPanSlider() noexcept { return panSlider; }
    ValueSlider& getGainSlider() noexcept { return gainSlider; }

private:
    juce::ComboBox outputBusBox { "Output Bus" };
    ValueSlider panSlider { "Pan" };
    juce::Label panCaption { {}, "Pan" };
    ValueSlider gainSlider { "Gain" };
    juce::Label gainCaption { {}, "Gain" };
    ZoneSettingBinding binding { *this };
};

} // namespace SamplerGUI
