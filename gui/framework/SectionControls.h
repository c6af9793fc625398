#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace SamplerGUI
{

/** How a zone section's value slider is set up. */
struct ZoneSliderSettings
{
    double minimum;
    double maximum;
    double step;
    const char* suffix;
    int textBoxWidth;
    int textBoxHeight;
};

/** The one way the zone sections set up a value slider: linear horizontal,
    the range and suffix given, a read-only text box below, no jump to the
    mouse on a click, the section's look and no text-box outline. */
void setUpZoneSlider (juce::Slider& slider, juce::LookAndFeel& look, const ZoneSliderSettings& settings);

} // namespace SamplerGUI
