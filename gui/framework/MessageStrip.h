#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace SamplerGUI
{

/** A one-line message over the edge of the window that fades by itself: what
    went wrong with a file, or what an import left out. It never takes the
    mouse or the focus, so the controls under it keep working while it shows,
    and a new message replaces the one shown. */
class MessageStrip : public juce::Component,
                     private juce::Timer
{
public:
    /** How long a message stays fully visible, and how long it then takes to fade. */
    static constexpr int holdMilliseconds = 5000;
    static constexpr int fadeMilliseconds = 1000;

    MessageStrip();
    ~MessageStrip() override;

    /** Shows the text at full strength (restarting the hold); empty text hides the strip. */
    void show (const juce::String& text);
    /** The message shown, or empty once it has faded. */
    const juce::String& getText() const noexcept { return text; }

    /** Moves the strip's clock on: the hold, then the fade. The strip's own
        timer calls it; tests call it to see the fade without waiting. */
    void advance (int milliseconds);

    void paint (juce::Graphics& g) override;

private:
    void timerCallback() override;
    void hide();

    juce::String text;
    int shownFor = 0;   // milliseconds since the message came

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MessageStrip)
};

} // namespace SamplerGUI
