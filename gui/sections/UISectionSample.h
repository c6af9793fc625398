#pragma once

#include "gui/framework/UISection.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace SamplerGUI
{

/** "Sample": detune, reverse and play mode of every selected zone. */
class UISectionSample : public UISection,
                        public juce::Slider::Listener,
                        public juce::Button::Listener,
                        public juce::ComboBox::Listener
{
public:
    explicit UISectionSample (UIPage& page);
    ~UISectionSample() override;

    void refresh() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    void sliderValueChanged (juce::Slider* slider) override;
    void buttonClicked (juce::Button* button) override;
    void comboBoxChanged (juce::ComboBox* box) override;

    juce::Label& getDetuneLabel() noexcept { return detuneLabel; }
    juce::Slider& getDetuneSlider() noexcept { return detuneSlider; }
    juce::ComboBox& getPlayModeBox() noexcept { return playModeBox; }
    juce::TextButton& getReverseButton() noexcept { return reverseButton; }

private:
    juce::Label detuneLabel { "Detune", "Detune:" };
    juce::Slider detuneSlider { "Detune" };
    juce::ComboBox playModeBox { "Play Mode" };
    juce::TextButton reverseButton { "Reverse" };
};

} // namespace SamplerGUI
