#include "gui/framework/ValueSlider.h"

#include "gui/framework/UISection.h"

namespace SamplerGUI
{

juce::String ValueSlider::getTextFromValue (double value)
{
    if (format.toText)
        return format.toText (value);
    return juce::Slider::getTextFromValue (value);
}

bool ValueSlider::enterText (const juce::String& text)
{
    const auto unit = format.toText ? format.unit : ValueTextParser::unitOfSuffix (getTextValueSuffix());
    const auto shown = ValueTextParser::parse (text, unit);
    if (! shown)
        return false;
    const double value = format.fromShown ? format.fromShown (*shown) : *shown;
    if (! std::isfinite (value))
        return false;
    setValueAsOneStep (juce::jlimit (getMinimum(), getMaximum(), value));
    return true;
}

void ValueSlider::resetToDefault()
{
    setValueAsOneStep (getDefaultValue());
}

void ValueSlider::setValueAsOneStep (double value)
{
    UISection::beginGestureAt (*this);
    setValue (value, juce::sendNotificationSync);
}

bool ValueSlider::isResetClick (const juce::ModifierKeys& mods) noexcept
{
    return mods.isCommandDown() && ! mods.isPopupMenu();
}

void ValueSlider::mouseDown (const juce::MouseEvent& event)
{
    pressReset = isEnabled() && isResetClick (event.mods);
    if (pressReset)
        return resetToDefault();
    juce::Slider::mouseDown (event);
}

void ValueSlider::mouseDrag (const juce::MouseEvent& event)
{
    if (! pressReset)
        juce::Slider::mouseDrag (event);
}

void ValueSlider::mouseUp (const juce::MouseEvent& event)
{
    if (! pressReset)
        juce::Slider::mouseUp (event);
    pressReset = false;
}

void ValueSlider::mouseDoubleClick (const juce::MouseEvent&)
{
    if (! isEnabled())
        return;
    entry.onCommit = [this] (const juce::String& text) { enterText (text); };
    entry.open (*this, getTextFromValue (getValue()));
}

void ValueSlider::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    UISection::beginGestureAt (*this);
    juce::Slider::mouseWheelMove (event, wheel);
}

void ValueSlider::parentHierarchyChanged()
{
    juce::Slider::parentHierarchyChanged();
    // The bubble lives in the window, so it is drawn over the neighbouring
    // sections and needs no window of its own.
    auto* top = getTopLevelComponent();
    setPopupDisplayEnabled (true, true, top != this ? top : nullptr, 1500);
}

} // namespace SamplerGUI
