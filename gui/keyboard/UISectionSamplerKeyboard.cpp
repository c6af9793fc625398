#include "gui/keyboard/UISectionSamplerKeyboard.h"

#include "engine/Part.h"
#include "engine/Zone.h"
#include "gui/UISectionSamplerKeyboardListener.h"
#include "gui/framework/EditorContext.h"
#include "gui/zones/UIPageZones.h"

namespace SamplerGUI
{

UISectionSamplerKeyboard::UISectionSamplerKeyboard (UIPageZones& page) : UISectionKeyboard (page)
{
}

UISectionSamplerKeyboard::~UISectionSamplerKeyboard() = default;

void UISectionSamplerKeyboard::addListener (UISectionSamplerKeyboardListener* listener)
{
    if (listener != nullptr)
        listeners.push_back (listener);
}

UISection::ZoneSet UISectionSamplerKeyboard::getSelectedZones() const
{
    auto zones = selection;
    zones.insert (lassoZones.begin(), lassoZones.end());
    return zones;
}

void UISectionSamplerKeyboard::notifySelectionChanged()
{
    for (auto* listener : listeners)
        listener->zoneSelectionChanged (this);
}

void UISectionSamplerKeyboard::selectZonesOfLayer (int layer)
{
    const auto access = getContext().access();
    if (! access)
        return;

    selection.clear();
    if (auto* part = getContext().getCurrentPartObject())
        for (const auto& zone : part->getZones())
            if (layer < 0 || zone->getLayer() == layer)
                selection.insert (zone.get());
    notifySelectionChanged();
    repaint();
}

void UISectionSamplerKeyboard::deleteSelectedZones()
{
    const auto access = getContext().access();
    if (! access)
        return;

    // Every copy of the selection is dropped before any of its zones is freed.
    const std::vector<SamplerEngine::Zone*> doomed (selection.begin(), selection.end());
    selection.clear();
    lassoZones.clear();
    notifySelectionChanged();

    const auto part = getContext().getCurrentPart();
    for (auto* zone : doomed)
        for (auto* listener : listeners)
            listener->zoneDeleted (part, zone);
    repaint();
}

void UISectionSamplerKeyboard::forgetZones()
{
    selection.clear();
    lassoZones.clear();
}

bool UISectionSamplerKeyboard::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    const auto modifiers = key.getModifiers();
    if (key.getKeyCode() == juce::KeyPress::deleteKey
        && ! modifiers.isShiftDown() && ! modifiers.isCtrlDown() && ! modifiers.isAltDown())
        deleteSelectedZones();
    return true;
}

bool UISectionSamplerKeyboard::keyStateChanged (bool, juce::Component*)
{
    return false;
}

} // namespace SamplerGUI
