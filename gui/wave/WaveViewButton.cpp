#include "gui/wave/WaveViewButton.h"

namespace SamplerGUI
{

WaveViewButton::WaveViewButton (const juce::String& text, Glyph shown) : juce::TextButton (text), glyph (shown)
{
}

std::vector<juce::Rectangle<int>> WaveViewButton::strokes (Glyph glyph)
{
    // Drawn in the 8 × 8 pixels from (3, 3) to (10, 10), two pixels thick
    // where a stroke runs across the middle, so each glyph sits centred
    // inside the face's rounded border.
    switch (glyph)
    {
        case Glyph::zoomIn: return { { 3, 6, 8, 2 }, { 6, 3, 2, 8 } };
        case Glyph::zoomOut: return { { 3, 6, 8, 2 } };
        case Glyph::zoomToRange:
            return { { 3, 3, 1, 8 }, { 4, 3, 1, 1 }, { 4, 10, 1, 1 },      // [
                     { 10, 3, 1, 8 }, { 9, 3, 1, 1 }, { 9, 10, 1, 1 },     // ]
                     { 6, 5, 2, 4 } };                                     // the stretch
        case Glyph::showAll:
        default:
            return { { 2, 3, 1, 8 }, { 11, 3, 1, 8 },                      // the wave's ends
                     { 3, 6, 8, 2 },                                       // the shaft
                     { 4, 5, 1, 4 }, { 9, 5, 1, 4 } };                     // the heads
    }
}

void WaveViewButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    auto& look = getLookAndFeel();
    const auto face = findColour (getToggleState() ? buttonOnColourId : buttonColourId);
    look.drawButtonBackground (g, *this, face, highlighted, down);

    g.setColour (findColour (getToggleState() ? textColourOnId : textColourOffId).withMultipliedAlpha (isEnabled() ? 1.0f : 0.5f));
    for (const auto& stroke : strokes (glyph))
        g.fillRect (stroke);
}

} // namespace SamplerGUI
