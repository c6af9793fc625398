#include "editor/ZoneMapFixture.h"

#include "engine/model/Part.h"
#include "support/TestZones.h"

namespace TestSupport
{

ZoneMapFixture::ZoneMapFixture() = default;

SamplerEngine::Zone* ZoneMapFixture::addZone (const std::string& name, int minNote, int maxNote, int minVelocity, int maxVelocity,
                                              int layer, std::size_t partIndex)
{
    WaveSpec spec;
    spec.looped = true;
    auto zone = makeZone (spec, SamplerEngine::PlayMode::Loop, minNote);
    zone->setName (name);
    zone->setMaxNote (maxNote);
    zone->setMinVelocity (minVelocity);
    zone->setMaxVelocity (maxVelocity);
    zone->setLayer (layer);
    auto* added = zone.get();
    part (partIndex).addZone (std::move (zone));
    return added;
}

juce::Image ZoneMapFixture::paintKeyboard()
{
    return keyboard().createComponentSnapshot (keyboard().getLocalBounds());
}

const SamplerGUI::UISection::ZoneSet& ZoneMapFixture::sectionCopy()
{
    return static_cast<SamplerGUI::UISection&> (keyboard()).getSelectedZones();
}

void ZoneMapFixture::press (juce::Point<float> at, juce::ModifierKeys modifiers)
{
    MouseDriver::down (keyboard(), at, modifiers);
}

void ZoneMapFixture::pressAndRelease (juce::Point<float> at, juce::ModifierKeys modifiers)
{
    MouseDriver::down (keyboard(), at, modifiers);
    MouseDriver::up (keyboard(), at, at, modifiers.withoutMouseButtons());
}

void ZoneMapFixture::dragThrough (std::vector<juce::Point<float>> points, juce::ModifierKeys modifiers)
{
    MouseDriver::down (keyboard(), points.front(), modifiers);
    for (std::size_t index = 1; index < points.size(); ++index)
        MouseDriver::drag (keyboard(), points.front(), points[index], modifiers);
    MouseDriver::up (keyboard(), points.front(), points.back(), modifiers.withoutMouseButtons());
}

int ZoneMapFixture::itemId (const juce::PopupMenu& menu, const std::vector<juce::String>& path, std::size_t depth)
{
    for (juce::PopupMenu::MenuItemIterator items (menu); items.next();)
    {
        const auto& item = items.getItem();
        if (item.text != path[depth])
            continue;
        if (depth + 1 == path.size())
            return item.itemID;
        if (item.subMenu != nullptr)
            return itemId (*item.subMenu, path, depth + 1);
    }
    return 0;
}

void ZoneMapFixture::answerMenuWith (std::vector<juce::String> path)
{
    keyboard().setMenuPresenter ([this, path] (juce::PopupMenu menu, std::function<void (int)> chosen)
    {
        menuShown = true;
        chosen (itemId (menu, path));
    });
}

} // namespace TestSupport
