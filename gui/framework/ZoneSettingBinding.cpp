#include "gui/framework/ZoneSettingBinding.h"

#include "gui/framework/UISection.h"

namespace SamplerGUI
{

void ZoneSettingBinding::bind (juce::Slider& slider, Getter get, Setter set)
{
    entries.push_back ({ &slider, std::move (get), std::move (set) });
}

void ZoneSettingBinding::show (const SamplerEngine::Zone& zone) const
{
    for (const auto& entry : entries)
        entry.slider->setValue (entry.get (zone), juce::dontSendNotification);
}

bool ZoneSettingBinding::store (const juce::Slider& slider, SamplerEngine::Zone& zone) const
{
    for (const auto& entry : entries)
        if (entry.slider == &slider)
        {
            entry.set (zone, slider.getValue());
            return true;
        }
    return false;
}

void ZoneSettingBinding::showControls (UISection& section, bool visible)
{
    for (auto* child : section.getChildren())
        if (child != section.getTitleLabel())
            child->setVisible (visible);
}

} // namespace SamplerGUI
