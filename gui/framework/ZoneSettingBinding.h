#pragma once

#include "gui/framework/CycleComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace SamplerEngine
{
class Zone;
}

namespace SamplerGUI
{

class UISection;

/** Ties a section's controls to one setting of a zone each. Each bound
    control shows the representative zone's value (show) and, when the user
    changes it, the binding writes the control's value into every selected
    zone of the section, holding the editor's access, as one step of the
    undo history (a drag of the control coalesces into one step), and does
    nothing when the zones are stale. The getter and setter translate between the zone's
    units and the control's (decibels shown, a linear gain stored).

    The binding listens to its controls itself and stops when it goes:
    declare it after the controls it binds. */
class ZoneSettingBinding : private juce::Slider::Listener,
                           private juce::ComboBox::Listener,
                           private juce::Button::Listener,
                           private juce::Label::Listener
{
public:
    using Zone = SamplerEngine::Zone;

    /** Which zones an edit goes to. */
    enum class Reach
    {
        everySelectedZone,
        singleSelectionOnly   // only while exactly one zone is selected
    };

    /** The items a cycle offers for a zone (rows whose unit depends on another setting). */
    struct CycleRange
    {
        double minimum;
        double maximum;
        double step;
        const char* format;
        const char* suffix;
    };

    explicit ZoneSettingBinding (UISection& section, Reach reach = Reach::everySelectedZone);
    ~ZoneSettingBinding() override;

    /** The slider's value is the setting. A ValueSlider's default (its
        Ctrl-click value) becomes the setting of a new zone. */
    void bind (juce::Slider& slider, std::function<double (const Zone&)> get, std::function<void (Zone&, double)> set);
    /** The selected item's id is the setting; a box that shows no item writes nothing. */
    void bind (juce::ComboBox& box, std::function<int (const Zone&)> get, std::function<void (Zone&, int)> set);
    /** The toggle state is the setting. */
    void bind (juce::Button& button, std::function<bool (const Zone&)> get, std::function<void (Zone&, bool)> set);
    /** The cycle's value is the setting. With a range, show first gives the
        cycle the items that zone's setting is shown in. */
    void bind (CycleComponent& cycle, std::function<double (const Zone&)> get, std::function<void (Zone&, double)> set,
               std::function<CycleRange (const Zone&)> range = {});
    /** The label's text is the setting. */
    void bind (juce::Label& label, std::function<juce::String (const Zone&)> get, std::function<void (Zone&, const juce::String&)> set);

    /** Sets every bound control to the zone's value, without notification.
        The caller holds the editor's access. */
    void show (const Zone& zone) const;

    /** A zone as it is made, whose settings are the controls' defaults. */
    static const Zone& defaultZone();

    /** Called after an edit reached the zones (not when they were stale). */
    std::function<void()> onEdit;

private:
    struct Entry
    {
        juce::Component* control;
        std::function<void (const Zone&)> show;
        std::function<bool()> hasValue;
        std::function<void (Zone&)> write;
        std::function<void()> stopListening;
    };

    void add (Entry entry);
    void controlChanged (const juce::Component* control);

    void sliderValueChanged (juce::Slider* slider) override;
    void comboBoxChanged (juce::ComboBox* box) override;
    void buttonClicked (juce::Button* button) override;
    void labelTextChanged (juce::Label* label) override;

    UISection& section;
    Reach reach;
    std::vector<Entry> entries;

    JUCE_DECLARE_NON_COPYABLE (ZoneSettingBinding)
};

} // namespace SamplerGUI
