#include "gui/framework/CycleComponent.h"

#include "gui/framework/EditorColours.h"
#include "gui/framework/UISection.h"

#include <cmath>
#include <cstdio>

namespace SamplerGUI
{

namespace
{
    /** A "{:.Nf}" pattern prints N decimals, as printf's "%.Nf" does; an
        empty pattern prints nothing (it has no place for the value); any
        other pattern prints the shortest text of the value. */
    juce::String formatValue (double value, const juce::String& format)
    {
        if (format.isEmpty())
            return {};
        const auto precision = format.fromFirstOccurrenceOf ("{:.", false, false).upToFirstOccurrenceOf ("f}", false, false);
        if (precision.isEmpty() || ! precision.containsOnly ("0123456789"))
            return juce::String (value);
        char text[64];
        std::snprintf (text, sizeof (text), "%.*f", precision.getIntValue(), value);
        return juce::String (text);
    }

    float globalScale()
    {
        return juce::Desktop::getInstance().getGlobalScaleFactor();
    }
}

CycleComponent::CycleComponent (const juce::StringArray& texts)
{
    maximum = texts.size() - 1;
    for (const auto& text : texts)
        items.push_back (text);
    setIndex (0);
}

CycleComponent::CycleComponent()
{
    setText ({}, juce::dontSendNotification);
}

void CycleComponent::setRange (double newMinimum, double newMaximum, double newStep, const juce::String& format, const juce::String& suffix)
{
    minimum = newMinimum;
    maximum = newMaximum;
    entryUnit = ValueTextParser::unitOfSuffix (suffix);
    step = newStep;
    items.clear();
    for (int d = 0; newStep > 0.0 && newMinimum + d * newStep <= newMaximum; ++d)
        items.push_back (formatValue (newMinimum + d * newStep, format) + suffix);
    setIndex (0);
}

void CycleComponent::setIndex (int newIndex)
{
    if (newIndex >= 0 && newIndex < getNumItems())
    {
        setText (items[static_cast<std::size_t> (newIndex)], juce::dontSendNotification);
        index = newIndex;
    }
    else
    {
        setText ({}, juce::dontSendNotification);
        index = -1;
    }
}

void CycleComponent::choose (int newIndex)
{
    setIndex (newIndex);
    callChangeListeners();
}

void CycleComponent::setValue (double value)
{
    setIndex (static_cast<int> ((value - minimum) / step + 0.5));
}

bool CycleComponent::isDisabled() const
{
    return ! isEnabled();   // false as soon as the component or a parent is disabled
}

juce::Point<float> CycleComponent::readPointer() const
{
    auto position = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition();
    if (const auto scale = globalScale(); scale != 1.0f)
        position /= scale;
    return position;
}

void CycleComponent::movePointer (juce::Point<float> logicalPosition)
{
    if (const auto scale = globalScale(); scale != 1.0f)
        logicalPosition *= scale;
    juce::Desktop::setMousePosition (logicalPosition.roundToInt());
}

void CycleComponent::mouseDown (const juce::MouseEvent&)
{
    if (isDisabled())
        return;
    dragAnchor = readPointer();
    savedCursor = getMouseCursor();
    setMouseCursor (juce::MouseCursor::NoCursor);
    savedOutlineColour = findColour (juce::Label::outlineColourId);
    setColour (juce::Label::outlineColourId, EditorColours::active);
    dragAccumulator = 0;
}

void CycleComponent::mouseDrag (const juce::MouseEvent& event)
{
    if (isDisabled() || readPointer() == dragAnchor)
        return;   // the event the warp back to the anchor caused

    dragAccumulator += juce::roundToInt (event.position.y - event.mouseDownPosition.y);
    movePointer (dragAnchor);

    const int steps = dragAccumulator / pixelsPerStep;
    if (steps == 0)
        return;
    dragAccumulator %= pixelsPerStep;

    const int newIndex = juce::jlimit (0, juce::jmax (0, getNumItems() - 1), index - steps * itemsPerStep (event.mods.isShiftDown()));
    if (newIndex != index && getNumItems() > 0)
        choose (newIndex);
}

void CycleComponent::mouseUp (const juce::MouseEvent&)
{
    if (isDisabled())
        return;
    setColour (juce::Label::outlineColourId, savedOutlineColour);
    setMouseCursor (savedCursor);
}

int CycleComponent::itemsPerStep (bool fine) const noexcept
{
    constexpr int shortList = 256;
    constexpr int stepsForTheWholeList = 64;
    if (fine || getNumItems() <= shortList)
        return 1;
    return getNumItems() / stepsForTheWholeList;
}

bool CycleComponent::enterText (const juce::String& text)
{
    const auto squeezed = [] (const juce::String& t) { return t.removeCharacters (" \t").toLowerCase(); };
    int newIndex = -1;
    for (int i = 0; i < getNumItems() && newIndex < 0; ++i)
        if (squeezed (getItem (i)) == squeezed (text) && squeezed (text).isNotEmpty())
            newIndex = i;
    if (newIndex < 0)
    {
        const auto value = ValueTextParser::parse (text, entryUnit);
        if (! value || getNumItems() == 0 || ! (step > 0.0))
            return false;
        newIndex = juce::jlimit (0, getNumItems() - 1, static_cast<int> (std::floor ((*value - minimum) / step + 0.5)));
    }
    if (newIndex != index)
    {
        UISection::beginGestureAt (*this);
        choose (newIndex);
    }
    return true;
}

void CycleComponent::mouseDoubleClick (const juce::MouseEvent&)
{
    if (isDisabled() || getNumItems() == 0)
        return;
    entry.onCommit = [this] (const juce::String& text) { enterText (text); };
    entry.open (*this, getText());
}

void CycleComponent::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (isDisabled() || getNumItems() == 0)
        return;
    // A wheel's click is one step, whatever size the system gives it; a touch
    // pad's smooth moves add up until they make one.
    const float delta = wheel.isReversed ? -wheel.deltaY : wheel.deltaY;
    int notches = 0;
    if (! wheel.isSmooth)
    {
        notches = delta > 0.0f ? 1 : delta < 0.0f ? -1 : 0;
    }
    else
    {
        constexpr float smoothNotch = 0.15f;
        wheelAccumulator += delta;
        notches = static_cast<int> (wheelAccumulator / smoothNotch);
        wheelAccumulator -= static_cast<float> (notches) * smoothNotch;
    }
    if (notches == 0)
        return;
    const int newIndex = juce::jlimit (0, getNumItems() - 1, juce::jmax (0, index) + notches * itemsPerStep (event.mods.isShiftDown()));
    if (newIndex != index)
    {
        UISection::beginGestureAt (*this);
        choose (newIndex);
    }
}

} // namespace SamplerGUI
