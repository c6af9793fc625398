#pragma once

#include "editor/EditorFixture.h"

#include "engine/zone/Zone.h"
#include "gui/keyboard/UISectionSamplerKeyboard.h"

#include <string>
#include <vector>

namespace TestSupport
{

/** The editor open on part 0 with zones placed on the zone map, and the
    keyboard section painted and driven on its own (section coordinates). */
class ZoneMapFixture : public EditorFixture
{
protected:
    ZoneMapFixture();

    /** Appends a looping zone (a wave that sounds until released) to a part. */
    SamplerEngine::Zone* addZone (const std::string& name, int minNote, int maxNote, int minVelocity = 0, int maxVelocity = 127,
                                  int layer = 0, std::size_t partIndex = 0);

    /** The keyboard section painted on its own. */
    juce::Image paintKeyboard();

    /** What the sections were last handed (the keyboard is one of them). */
    const SamplerGUI::UISection::ZoneSet& sectionCopy();
    SamplerGUI::UISection::ZoneSet zones (std::initializer_list<SamplerEngine::Zone*> list) { return list; }

    // Mouse gestures on the keyboard section.
    void press (juce::Point<float> at, juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier);
    void pressAndRelease (juce::Point<float> at, juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier);
    /** Press, drag through every point in turn, release at the last. */
    void dragThrough (std::vector<juce::Point<float>> points, juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier);

    /** Answers the context menu with the item at the path of texts ("Move to Part", "5"), without a modal loop. */
    void answerMenuWith (std::vector<juce::String> path);
    /** The id of the item at the path of texts in the menu, or 0. */
    static int itemId (const juce::PopupMenu& menu, const std::vector<juce::String>& path, std::size_t depth = 0);

    bool menuShown = false;
};

} // namespace TestSupport
