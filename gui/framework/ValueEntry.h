#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace SamplerGUI
{

/** The text field a value control opens on a double-click, over the control
    in its parent: Return (or clicking elsewhere) hands the text to onCommit,
    Escape closes it unchanged. The field belongs to its control and is only
    taken out of the parent when it closes, never deleted inside its own
    callbacks. */
class ValueEntry
{
public:
    ValueEntry();
    ~ValueEntry();

    /** Opens the field over the control (at least 60 × 18 pixels, inside the parent), showing the text selected. */
    void open (juce::Component& control, const juce::String& text);
    bool isOpen() const noexcept { return editor.getParentComponent() != nullptr; }
    /** Hands the text to onCommit and closes, as Return does. */
    void commit();
    /** Closes without a value, as Escape does. */
    void close();

    juce::TextEditor& getEditor() noexcept { return editor; }

    /** Called with the typed text; the control reads it. */
    std::function<void (const juce::String&)> onCommit;

private:
    juce::TextEditor editor;

    JUCE_DECLARE_NON_COPYABLE (ValueEntry)
};

} // namespace SamplerGUI
