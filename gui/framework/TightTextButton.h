#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace SamplerGUI
{

/** A text button too narrow for the toolkit's text margins, which leave a
    20-pixel button eight pixels of text and so draw a short word as "...":
    the face is the look's own, the text is drawn in a smaller font with a
    pixel of margin, whole as long as it fits the face. */
class TightTextButton : public juce::TextButton
{
public:
    static constexpr float fontHeight = 10.0f;

    using juce::TextButton::TextButton;

    /** The width the text takes in the button's font. */
    int textWidth() const;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
};

} // namespace SamplerGUI
