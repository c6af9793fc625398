#pragma once

#include "gui/framework/CycleComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

namespace SamplerEngine
{
class ModSlot;
}

namespace SamplerGUI
{

class UISection;

/** One row of the modulation matrix: enable, source, modificator, amount,
    destination and math function of one slot of the shown zone. Not a
    component itself: it puts its six controls into the section and takes them
    out again when it is deleted. It refers to the slot directly, so the
    section rebuilds its rows before that zone can go; every edit holds the
    editor's access, does nothing when the zone is stale and is a step of the
    undo history. */
class UIModSlot : public juce::ComboBox::Listener,
                  public juce::Button::Listener,
                  public juce::Label::Listener
{
public:
    static constexpr int rowHeight = 18;

    UIModSlot (UISection& section, SamplerEngine::ModSlot& slot, int index, int x, int y);
    ~UIModSlot() override;

    void comboBoxChanged (juce::ComboBox* box) override;
    void buttonClicked (juce::Button* button) override;
    void labelTextChanged (juce::Label* label) override;

    juce::TextButton& getEnableButton() noexcept { return enableButton; }
    juce::ComboBox& getSourceBox() noexcept { return sourceBox; }
    juce::ComboBox& getModificatorBox() noexcept { return modificatorBox; }
    CycleComponent& getAmountField() noexcept { return amountField; }
    juce::ComboBox& getDestinationBox() noexcept { return destinationBox; }
    juce::ComboBox& getMathFunctionBox() noexcept { return mathFunctionBox; }
    SamplerEngine::ModSlot& getSlot() const noexcept { return slot; }
    int getIndex() const noexcept { return index; }

private:
    /** The six controls left to right. */
    std::array<juce::Component*, 6> controls() noexcept;
    void place();
    void showAmount();
    void enableControls (bool enabled);
    void changeDestination();
    /** An edit of the slot, as a step of the undo history (on the zone the slot belongs to). */
    template <typename Edit>
    void editSlot (const void* source, Edit&& edit);

    UISection& section;
    juce::ComboBox sourceBox { "Source" };
    juce::ComboBox modificatorBox { "Modificator" };
    juce::ComboBox destinationBox { "Destination" };
    juce::TextButton enableButton;
    CycleComponent amountField;
    juce::ComboBox mathFunctionBox { "MathFunc" };
    SamplerEngine::ModSlot& slot;
    int index;
    int x;
    int y;
};

} // namespace SamplerGUI
