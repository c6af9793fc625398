#include "gui/framework/SliderLookAndFeel.h"

#include "gui/framework/EditorColours.h"

namespace SamplerGUI
{

SliderLookAndFeel::SliderLookAndFeel()
{
    setColour (juce::BubbleComponent::backgroundColourId, EditorColours::titleBackground);
    setColour (juce::BubbleComponent::outlineColourId, EditorColours::titleOutline);
    setColour (juce::TooltipWindow::textColourId, EditorColours::messageText);
}

namespace
{
    const juce::Colour trackColour { 0xffffffff };
    const juce::Colour thumbFill { 0xffc4c4c4 };
    const juce::Colour thumbEdge { 0xff000000 };
    constexpr float thumbCorner = 6.0f;
    constexpr float thumbEdgeThickness = 1.5f;
    constexpr int gripInset = 5;
    constexpr int thumbFraction = 6;   // the thumb is a sixth of the slider's length
}

double SliderLookAndFeel::proportionOf (const juce::Slider& slider) noexcept
{
    const double range = slider.getMaximum() - slider.getMinimum();
    return range == 0.0 ? 0.0 : (slider.getValue() - slider.getMinimum()) / range;
}

int SliderLookAndFeel::horizontalThumbCentre (int x, int width, double proportion) noexcept
{
    const int thumb = width / thumbFraction;
    const int left = x + thumb / 2;
    return static_cast<int> (static_cast<float> ((width - thumb) * proportion + left));
}

int SliderLookAndFeel::verticalThumbCentre (int y, int height, double proportion) noexcept
{
    const int thumb = height / thumbFraction;
    const int bottom = y + height - thumb / 2;
    return static_cast<int> (static_cast<float> (bottom - (height - thumb) * proportion));
}

void SliderLookAndFeel::drawThumb (juce::Graphics& g, int left, int top, int width, int height)
{
    const auto area = juce::Rectangle<int> (left, top, width, height).toFloat();
    g.setColour (thumbFill);
    g.fillRoundedRectangle (area, thumbCorner);
    g.setColour (thumbEdge);
    g.drawRoundedRectangle (area, thumbCorner, thumbEdgeThickness);
}

void SliderLookAndFeel::drawHorizontal (juce::Graphics& g, int x, int y, int w, int h, double proportion)
{
    const int thumb = w / thumbFraction;
    const int left = x + thumb / 2;
    const int right = x + w - thumb / 2;
    const int centreY = y + h / 2 - 1;
    const int thumbX = horizontalThumbCentre (x, w, proportion);

    juce::Path wedge;
    wedge.addTriangle ((float) left, (float) (centreY - 1), (float) right, (float) y, (float) right, (float) (centreY - 1));
    g.setColour (EditorColours::sliderWedge);
    g.fillPath (wedge);

    g.setColour (trackColour);
    g.drawHorizontalLine (centreY, (float) x, (float) (x + w - 1));
    g.drawVerticalLine (left, (float) y, (float) (y + (h / 2) * 2));
    g.drawVerticalLine (right, (float) y, (float) (y + (h / 2) * 2));

    const int thumbTop = centreY - h / 2;
    drawThumb (g, thumbX - thumb / 2, thumbTop, thumb, h);
    if (thumbTop + gripInset < thumbTop + h - gripInset)
    {
        g.setColour (thumbEdge);
        g.drawVerticalLine (thumbX, (float) (thumbTop + gripInset), (float) (thumbTop + h - gripInset));
    }
}

void SliderLookAndFeel::drawVertical (juce::Graphics& g, int x, int y, int w, int h, double proportion)
{
    const int thumb = h / thumbFraction;
    const int top = y + thumb / 2;
    const int bottom = y + h - thumb / 2;
    const int centreX = x + w / 2;
    const int thumbY = verticalThumbCentre (y, h, proportion);

    juce::Path wedge;
    wedge.addTriangle ((float) centreX, (float) top, (float) centreX, (float) bottom, (float) (x + (w / 2) * 2), (float) top);
    g.setColour (EditorColours::sliderWedge);
    g.fillPath (wedge);

    g.setColour (trackColour);
    g.drawVerticalLine (centreX - 1, (float) y, (float) (y + h - 1));
    g.drawHorizontalLine (top, (float) x, (float) (x + (w / 2) * 2));
    g.drawHorizontalLine (bottom, (float) x, (float) (x + (w / 2) * 2));

    const int thumbLeft = centreX - 1 - w / 2;
    drawThumb (g, thumbLeft, thumbY - thumb / 2, w, thumb);
    g.setColour (thumbEdge);
    g.drawHorizontalLine (thumbY, (float) (thumbLeft + gripInset), (float) (thumbLeft + w - gripInset));
}

void SliderLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                          float, float, float, juce::Slider::SliderStyle style, juce::Slider& slider)
{
    if (style == juce::Slider::LinearHorizontal)
        drawHorizontal (g, x, y, width, height, proportionOf (slider));
    else if (style == juce::Slider::LinearVertical)
        drawVertical (g, x, y, width, height, proportionOf (slider));
}

} // namespace SamplerGUI
