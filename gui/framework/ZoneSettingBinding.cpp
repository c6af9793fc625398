#include "gui/framework/ZoneSettingBinding.h"

#include "gui/framework/UISection.h"
#include "gui/framework/ValueSlider.h"

#include "engine/zone/Zone.h"

namespace SamplerGUI
{

const SamplerEngine::Zone& ZoneSettingBinding::defaultZone()
{
    static const Zone zone;
    return zone;
}

ZoneSettingBinding::ZoneSettingBinding (UISection& owner, Reach editReach) : section (owner), reach (editReach)
{
}

ZoneSettingBinding::~ZoneSettingBinding()
{
    for (auto& entry : entries)
        entry.stopListening();
}

void ZoneSettingBinding::add (Entry entry)
{
    entries.push_back (std::move (entry));
}

void ZoneSettingBinding::bind (juce::Slider& slider, std::function<double (const Zone&)> get, std::function<void (Zone&, double)> set)
{
    slider.addListener (this);
    if (auto* valueSlider = dynamic_cast<ValueSlider*> (&slider))
        valueSlider->setDefault ([get] { return get (defaultZone()); });   // what a new zone has: a Ctrl-click's value
    add ({ &slider,
           [&slider, get] (const Zone& zone) { slider.setValue (get (zone), juce::dontSendNotification); },
           [] { return true; },
           [&slider, set] (Zone& zone) { set (zone, slider.getValue()); },
           [this, &slider] { slider.removeListener (this); } });
}

void ZoneSettingBinding::bind (juce::ComboBox& box, std::function<int (const Zone&)> get, std::function<void (Zone&, int)> set)
{
    box.addListener (this);
    add ({ &box,
           [&box, get] (const Zone& zone) { box.setSelectedId (get (zone), juce::dontSendNotification); },
           [&box] { return box.getSelectedId() > 0; },   // no item shown: a value outside the list was shown
           [&box, set] (Zone& zone) { set (zone, box.getSelectedId()); },
           [this, &box] { box.removeListener (this); } });
}

void ZoneSettingBinding::bind (juce::Button& button, std::function<bool (const Zone&)> get, std::function<void (Zone&, bool)> set)
{
    button.addListener (this);
    add ({ &button,
           [&button, get] (const Zone& zone) { button.setToggleState (get (zone), juce::dontSendNotification); },
           [] { return true; },
           [&button, set] (Zone& zone) { set (zone, button.getToggleState()); },
           [this, &button] { button.removeListener (this); } });
}

void ZoneSettingBinding::bind (CycleComponent& cycle, std::function<double (const Zone&)> get, std::function<void (Zone&, double)> set,
                               std::function<CycleRange (const Zone&)> range)
{
    cycle.addListener (this);
    add ({ &cycle,
           [&cycle, get, range] (const Zone& zone) {
               if (range)
               {
                   const auto items = range (zone);
                   cycle.setRange (items.minimum, items.maximum, items.step, items.format, items.suffix);
               }
               cycle.setValue (get (zone));
           },
           [] { return true; },
           [&cycle, set] (Zone& zone) { set (zone, cycle.getValue()); },
           [this, &cycle] { cycle.removeListener (this); } });
}

void ZoneSettingBinding::bind (juce::Label& label, std::function<juce::String (const Zone&)> get, std::function<void (Zone&, const juce::String&)> set)
{
    label.addListener (this);
    add ({ &label,
           [&label, get] (const Zone& zone) { label.setText (get (zone), juce::dontSendNotification); },
           [] { return true; },
           [&label, set] (Zone& zone) { set (zone, label.getText()); },
           [this, &label] { label.removeListener (this); } });
}

void ZoneSettingBinding::show (const Zone& zone) const
{
    for (const auto& entry : entries)
        entry.show (zone);
}

void ZoneSettingBinding::controlChanged (const juce::Component* control)
{
    for (const auto& entry : entries)
    {
        if (entry.control != control)
            continue;
        if (! entry.hasValue())
            return;
        if (reach == Reach::singleSelectionOnly && section.getSelectedZones().size() != 1)
            return;
        if (section.editSelectedZones ([&entry] (Zone& zone) { entry.write (zone); }, entry.control) && onEdit)
            onEdit();
        return;
    }
}

void ZoneSettingBinding::sliderValueChanged (juce::Slider* slider)
{
    controlChanged (slider);
}

void ZoneSettingBinding::comboBoxChanged (juce::ComboBox* box)
{
    controlChanged (box);
}

void ZoneSettingBinding::buttonClicked (juce::Button* button)
{
    controlChanged (button);
}

void ZoneSettingBinding::labelTextChanged (juce::Label* label)
{
    controlChanged (label);
}

} // namespace SamplerGUI
