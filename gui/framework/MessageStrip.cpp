#include "gui/framework/MessageStrip.h"

#include "gui/framework/EditorColours.h"

#include <algorithm>

namespace SamplerGUI
{

namespace
{
    constexpr int tickMilliseconds = 40;
    constexpr float fontHeight = 15.0f;
    constexpr float cornerSize = 4.0f;
}

MessageStrip::MessageStrip()
{
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false);
    setVisible (false);
}

MessageStrip::~MessageStrip()
{
    stopTimer();
}

void MessageStrip::show (const juce::String& message)
{
    if (message.isEmpty())
    {
        hide();
        return;
    }
    text = message;
    shownFor = 0;
    setAlpha (1.0f);
    setVisible (true);
    toFront (false);   // above the pages, whatever was added after it
    repaint();
    startTimer (tickMilliseconds);
}

void MessageStrip::advance (int milliseconds)
{
    if (text.isEmpty())
        return;
    shownFor += std::max (milliseconds, 0);
    if (shownFor >= holdMilliseconds + fadeMilliseconds)
    {
        hide();
        return;
    }
    const auto fading = std::max (shownFor - holdMilliseconds, 0);
    setAlpha (1.0f - static_cast<float> (fading) / static_cast<float> (fadeMilliseconds));
}

void MessageStrip::timerCallback()
{
    advance (getTimerInterval());
}

void MessageStrip::hide()
{
    stopTimer();
    text.clear();
    shownFor = 0;
    setVisible (false);
}

void MessageStrip::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (EditorColours::messageBackground);
    g.fillRoundedRectangle (area, cornerSize);
    g.setColour (EditorColours::titleOutline);
    g.drawRoundedRectangle (area, cornerSize, 1.0f);
    g.setColour (EditorColours::messageText);
    g.setFont (fontHeight);
    g.drawFittedText (text, getLocalBounds().reduced (10, 0), juce::Justification::centredLeft, 1, 0.8f);
}

} // namespace SamplerGUI
