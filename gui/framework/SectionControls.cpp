#include "gui/framework/SectionControls.h"

namespace SamplerGUI
{

void setUpZoneSlider (juce::Slider& slider, juce::LookAndFeel& look, const ZoneSliderSettings& settings)
{
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setRange (settings.minimum, settings.maximum, settings.step);
    slider.setTextValueSuffix (settings.suffix);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, true, settings.textBoxWidth, settings.textBoxHeight);
    slider.setSliderSnapsToMousePosition (false);
    slider.setLookAndFeel (&look);
    slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0u));
}

} // namespace SamplerGUI
