#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace SamplerGUI
{

/** The look of the sections' linear sliders: a wedge that widens towards the
    maximum, a one-pixel track with end marks and a rounded thumb with a grip
    line. Only the two linear styles are drawn; every other look is the V4
    default. The position is the slider's own value, linear (skew ignored). */
class SliderLookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** The value bubble a slider shows while dragged or hovered takes the title bars' colours. */
    SliderLookAndFeel();

    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle style, juce::Slider& slider) override;

    /** The thumb centre of a horizontal slider (x axis) or a vertical one (y axis), in slider pixels. */
    static int horizontalThumbCentre (int x, int width, double proportion) noexcept;
    static int verticalThumbCentre (int y, int height, double proportion) noexcept;

private:
    static double proportionOf (const juce::Slider& slider) noexcept;
    static void drawThumb (juce::Graphics& g, int left, int top, int width, int height);
    static void drawHorizontal (juce::Graphics& g, int x, int y, int w, int h, double proportion);
    static void drawVertical (juce::Graphics& g, int x, int y, int w, int h, double proportion);
};

} // namespace SamplerGUI
