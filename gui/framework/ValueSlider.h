#pragma once

#include "gui/framework/ValueEntry.h"
#include "gui/framework/ValueTextParser.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace SamplerGUI
{

/** A section's slider that speaks its setting's units. While it is dragged
    and while the mouse rests on it, a bubble over the window shows the value
    with its unit (a format turns the slider's value into what a musician
    reads: an envelope knob as seconds, a cutoff knob as hertz). A
    double-click opens a field for a typed value ("250ms", "-6dB", "1.2kHz");
    text that reads as nothing leaves the value as it was. Ctrl-click (Cmd on
    a Mac) sets the default. Typed values, resets and wheel moves each begin
    a step of the undo history of their own, and reach the zones through the
    slider's listeners, as a drag does. */
class ValueSlider : public juce::Slider
{
public:
    /** How the slider's value is shown and typed. Without a format, the
        slider's own text (number and suffix) is shown, and typed values are
        read in the suffix's unit. */
    struct Format
    {
        ValueTextParser::Unit unit;
        std::function<juce::String (double value)> toText;
        std::function<double (double shown)> fromShown;   // a typed value, in the unit, to the slider's value
    };

    ValueSlider() = default;
    explicit ValueSlider (const juce::String& name) : juce::Slider (name) {}

    void setFormat (Format newFormat) { format = std::move (newFormat); }
    /** Where the default comes from (asked at each reset: a section's getter may be virtual). */
    void setDefault (std::function<double()> source) { defaultSource = std::move (source); }
    double getDefaultValue() const { return defaultSource ? defaultSource() : getMinimum(); }

    /** Reads the text as a typed value and sets it (a step of its own);
        false, and the value unchanged, when the text reads as nothing. */
    bool enterText (const juce::String& text);
    /** Sets the default value, as a Ctrl-click does. */
    void resetToDefault();

    ValueEntry& getEntry() noexcept { return entry; }

    juce::String getTextFromValue (double value) override;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void parentHierarchyChanged() override;

    /** Whether the press resets (Ctrl, or Cmd on a Mac, without the popup-menu button). */
    static bool isResetClick (const juce::ModifierKeys& mods) noexcept;

private:
    void setValueAsOneStep (double value);

    Format format;
    std::function<double()> defaultSource;
    bool pressReset = false;
    ValueEntry entry;

    JUCE_DECLARE_NON_COPYABLE (ValueSlider)
};

} // namespace SamplerGUI
