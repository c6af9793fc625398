#include "gui/framework/TightTextButton.h"

namespace SamplerGUI
{

int TightTextButton::textWidth() const
{
    return juce::roundToInt (std::ceil (juce::Font (fontHeight).getStringWidthFloat (getButtonText())));
}

void TightTextButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto face = findColour (getToggleState() ? buttonOnColourId : buttonColourId);
    getLookAndFeel().drawButtonBackground (g, *this, face, highlighted, down);

    g.setFont (juce::Font (fontHeight));
    g.setColour (findColour (getToggleState() ? textColourOnId : textColourOffId).withMultipliedAlpha (isEnabled() ? 1.0f : 0.5f));
    g.drawText (getButtonText(), getLocalBounds().reduced (1, 0), juce::Justification::centred, false);
}

} // namespace SamplerGUI
