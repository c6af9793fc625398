#pragma once

#include "gui/framework/ValueEntry.h"
#include "gui/framework/ValueTextParser.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace SamplerGUI
{

/** A label that steps through a list of texts while the mouse is dragged up
    (higher index) or down (lower index), 16 pixels per item. The pointer is
    hidden and held at the press position, so a drag never runs out of screen.
    Listeners (juce::Label::Listener, onTextChange) hear of a drag that changes
    the shown item and of choose; setIndex and setValue never notify.

    A list longer than 256 items moves a 64th of its length per step, so
    the whole of it lies within 64 steps; with Shift held every step is one
    item. A wheel notch is one such step. A double-click opens a field for a
    typed value: an item's own text, or a number in the field's unit (a
    suffix "s" takes "250ms"); text that reads as nothing changes nothing.
    Typed values and wheel moves each begin an undo step of their own. */
class CycleComponent : public juce::Label
{
public:
    /** Items 0 … n-1 with the texts; shows item 0. */
    explicit CycleComponent (const juce::StringArray& texts);
    /** No items; shows nothing (index -1). */
    CycleComponent();

    /** Items minimum + d × step for every d while that is ≤ maximum, each
        formatted with a "{:.Nf}"-style pattern and followed by the suffix. */
    void setRange (double minimum, double maximum, double step, const juce::String& format, const juce::String& suffix);

    void setIndex (int index);
    /** Shows the item and tells the listeners, as a drag that lands on it does
        (they hear of it even when the item was shown already). */
    void choose (int index);
    int getIndex() const noexcept { return index; }
    void setValue (double value);
    double getValue() const noexcept { return index * step + minimum; }
    double getMinimum() const noexcept { return minimum; }
    int getNumItems() const noexcept { return static_cast<int> (items.size()); }
    const juce::String& getItem (int i) const { return items[static_cast<std::size_t> (i)]; }

    /** The unit typed values are read in; setRange takes it from the suffix. */
    void setEntryUnit (ValueTextParser::Unit unit) noexcept { entryUnit = unit; }
    /** Chooses the item the text names (a step of its own); false, and the item unchanged, when it names none. */
    bool enterText (const juce::String& text);
    /** Items one step moves: one with Shift (fine) or in a short list. */
    int itemsPerStep (bool fine) const noexcept;
    ValueEntry& getEntry() noexcept { return entry; }

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

    static constexpr int pixelsPerStep = 16;

protected:
    /** The main mouse source's screen position in logical pixels (a seam for tests). */
    virtual juce::Point<float> readPointer() const;
    /** Puts the pointer back at a logical screen position. */
    virtual void movePointer (juce::Point<float> logicalPosition);

private:
    bool isDisabled() const;

    double minimum = 0.0;
    double maximum = 1.0;
    double step = 1.0;
    std::vector<juce::String> items;
    int index = -1;
    juce::Point<float> dragAnchor;
    int dragAccumulator = 0;
    juce::MouseCursor savedCursor;
    juce::Colour savedOutlineColour;
    ValueTextParser::Unit entryUnit = ValueTextParser::Unit::plain;
    float wheelAccumulator = 0.0f;
    ValueEntry entry;

    JUCE_DECLARE_NON_COPYABLE (CycleComponent)
};

} // namespace SamplerGUI
