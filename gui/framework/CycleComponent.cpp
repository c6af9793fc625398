#include "gui/framework/CycleComponent.h"

#include "gui/framework/EditorColours.h"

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

    const int newIndex = juce::jlimit (0, juce::jmax (0, getNumItems() - 1), index - steps);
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

} // namespace SamplerGUI
