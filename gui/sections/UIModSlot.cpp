#include "gui/sections/UIModSlot.h"

#include "engine/zone/ModDestinationInfo.h"
#include "engine/zone/ModSlot.h"
#include "engine/zone/Zone.h"
#include "gui/framework/EditorColours.h"
#include "gui/framework/UISection.h"

namespace SamplerGUI
{

namespace
{
    using namespace SamplerEngine;

    constexpr int controlWidths[] = { 18, 120, 120, 94, 120, 72 };
    constexpr int controlGap = 4;

    void addSources (juce::ComboBox& box)
    {
        for (const auto source : allModSources())
            box.addItem (modSourceName (source), static_cast<int> (source));
    }

    template <typename Value>
    Value selectedValue (const juce::ComboBox& box)
    {
        return static_cast<Value> (box.getSelectedId());
    }
}

UIModSlot::UIModSlot (UISection& owner, ModSlot& modSlot, int rowIndex, int rowX, int rowY)
    : section (owner), slot (modSlot), index (rowIndex), x (rowX), y (rowY)
{
    enableButton.setButtonText (juce::String (index));
    enableButton.setClickingTogglesState (true);
    enableButton.setColour (juce::TextButton::buttonOnColourId, EditorColours::buttonOn);
    enableButton.setToggleState (slot.isEnabled(), juce::dontSendNotification);
    enableButton.addListener (this);

    for (auto* box : { &sourceBox, &modificatorBox })
        addSources (*box);
    sourceBox.setSelectedId (static_cast<int> (slot.getSource()), juce::sendNotificationAsync);
    sourceBox.addListener (this);
    modificatorBox.setSelectedId (static_cast<int> (slot.getModificator()), juce::sendNotificationAsync);
    modificatorBox.addListener (this);

    amountField.setColour (juce::Label::outlineColourId, EditorColours::cycleOutline);
    amountField.setJustificationType (juce::Justification::centred);
    amountField.addListener (this);
    showAmount();

    for (const auto destination : allModDestinations())
        destinationBox.addItem (modDestinationName (destination), static_cast<int> (destination));
    destinationBox.setSelectedId (static_cast<int> (slot.getDestination()), juce::sendNotificationAsync);
    destinationBox.addListener (this);

    for (const auto function : allModMathFunctions())
        mathFunctionBox.addItem (modMathFunctionName (function), static_cast<int> (function));
    mathFunctionBox.setSelectedId (static_cast<int> (slot.getMathFunction()), juce::sendNotificationAsync);
    mathFunctionBox.addListener (this);

    UISection::setTooltips ({
        { enableButton, "Switches this modulation row on or off" },
        { sourceBox, "Source: what moves the destination (an LFO, an envelope, velocity, a controller …)" },
        { modificatorBox, "Modifier: a second source the first is multiplied by (a depth control; none is full depth)" },
        { amountField, "Amount: how far the source moves the destination; drag, turn the wheel (Shift: fine) or double-click to type" },
        { destinationBox, "Destination: the setting this row moves" },
        { mathFunctionBox, "Shape: how source × modifier is bent before it moves the destination (x, 1-x, x², …)" },
    });
    place();
}

UIModSlot::~UIModSlot()
{
    for (auto* control : controls())
        section.removeChildComponent (control);
}

std::array<juce::Component*, 6> UIModSlot::controls() noexcept
{
    return { &enableButton, &sourceBox, &modificatorBox, &amountField, &destinationBox, &mathFunctionBox };
}

void UIModSlot::place()
{
    int left = x;
    const auto row = controls();
    for (std::size_t i = 0; i < row.size(); ++i)
    {
        row[i]->setBounds (left, y, controlWidths[i], rowHeight);
        left += controlWidths[i] + controlGap;
    }
    enableControls (slot.isEnabled());
    for (auto* control : row)
        section.addAndMakeVisible (control);
}

void UIModSlot::showAmount()
{
    const auto& info = ModDestinationInfo::get (slot.getDestination());
    amountField.setRange (info.minimum, info.maximum, info.step, info.format, info.unit);
    amountField.setValue (slot.getAmount());
}

void UIModSlot::enableControls (bool enabled)
{
    for (auto* control : controls())
        if (control != &enableButton)
            control->setEnabled (enabled);
}

template <typename Edit>
void UIModSlot::editSlot (const void* source, Edit&& edit)
{
    const auto access = section.getContext().access();
    auto* zone = access ? section.getRepresentativeZone() : nullptr;
    if (zone != nullptr)
        section.editZones ({ zone }, source, [&edit] (Zone&) { edit(); });   // the slot is the zone's
}

void UIModSlot::comboBoxChanged (juce::ComboBox* box)
{
    const auto access = section.getContext().access();
    if (! access || box->getSelectedId() <= 0)
        return;
    editSlot (box, [this, box] {
        if (box == &sourceBox && selectedValue<ModSource> (*box) != slot.getSource())
            slot.setSource (selectedValue<ModSource> (*box));
        else if (box == &modificatorBox && selectedValue<ModSource> (*box) != slot.getModificator())
            slot.setModificator (selectedValue<ModSource> (*box));
        else if (box == &mathFunctionBox && selectedValue<ModMathFunction> (*box) != slot.getMathFunction())
            slot.setMathFunction (selectedValue<ModMathFunction> (*box));
        else if (box == &destinationBox && selectedValue<ModDestination> (*box) != slot.getDestination())
            changeDestination();
    });
}

void UIModSlot::changeDestination()
{
    const auto destination = selectedValue<ModDestination> (destinationBox);
    slot.setDestination (destination);
    slot.setAmount (ModDestinationInfo::get (destination).defaultValue);
    showAmount();
}

void UIModSlot::labelTextChanged (juce::Label* label)
{
    const auto access = section.getContext().access();
    if (! access || label != &amountField)
        return;
    editSlot (label, [this] {
        const auto& info = ModDestinationInfo::get (slot.getDestination());
        slot.setAmount (amountField.getIndex() * info.step + info.minimum);
    });
}

void UIModSlot::buttonClicked (juce::Button* button)
{
    const auto access = section.getContext().access();
    if (! access || button != &enableButton)
        return;
    editSlot (button, [this] { slot.setEnabled (enableButton.getToggleState()); });
    enableControls (enableButton.getToggleState());
}

} // namespace SamplerGUI
