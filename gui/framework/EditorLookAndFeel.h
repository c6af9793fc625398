#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace SamplerGUI
{

/** The look the whole window inherits: the toolkit's own, except where a
    combo box opens its menu. The menu becomes a child of the editor instead
    of a window of its own, so the toolkit places it inside the editor's area
    (above the box when there is no room below) and lays it out in columns
    when it is too tall for the window: a box near the bottom edge, such as
    the modulation matrix's last row, never opens a menu whose items lie
    beyond the editor's window. */
class EditorLookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** How many columns a menu may take before it scrolls. */
    static constexpr int maximumMenuColumns = 4;

    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label) override;

    /** The component a box's menu is shown in: the editor the box belongs
        to, else the box's top-level component; none for a box on its own
        (its menu then opens on the desktop, as the toolkit's does). */
    static juce::Component* menuParentFor (juce::Component& box);
};

} // namespace SamplerGUI
