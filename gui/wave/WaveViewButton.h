#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace SamplerGUI
{

/** One of the wave view's 14 × 14 buttons, drawn as a glyph of whole-pixel
    strokes in the button's text colour over the toolkit's button face:
    text at that size is a blur of a few grey pixels. The button keeps its
    text ("+", "-", "Z", "A") as its name; only the drawing differs. */
class WaveViewButton : public juce::TextButton
{
public:
    enum class Glyph
    {
        zoomIn,        // a plus
        zoomOut,       // a minus
        zoomToRange,   // a marked stretch between brackets
        showAll        // a double arrow between two end bars
    };

    static constexpr int size = 14;

    WaveViewButton (const juce::String& text, Glyph glyph);

    Glyph getGlyph() const noexcept { return glyph; }

    /** The glyph's strokes, in pixels of the button (each a rectangle of
        whole pixels inside the button's border). */
    static std::vector<juce::Rectangle<int>> strokes (Glyph glyph);

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    Glyph glyph;
};

} // namespace SamplerGUI
