#include "gui/framework/EditorLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace SamplerGUI
{

juce::PopupMenu::Options EditorLookAndFeel::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    return LookAndFeel_V4::getOptionsForComboBoxPopupMenu (box, label)
        .withParentComponent (menuParentFor (box))
        .withMaximumNumColumns (maximumMenuColumns);
}

juce::Component* EditorLookAndFeel::menuParentFor (juce::Component& box)
{
    if (auto* editor = box.findParentComponentOfClass<juce::AudioProcessorEditor>())
        return editor;
    auto* top = box.getTopLevelComponent();
    return top != &box ? top : nullptr;   // a box on its own opens its menu on the desktop
}

} // namespace SamplerGUI
