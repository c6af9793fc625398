#pragma once

#include "gui/keyboard/UISectionKeyboard.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <set>
#include <vector>

namespace SamplerEngine
{
class Zone;
}

namespace SamplerGUI
{

class UISectionSamplerKeyboardListener;

/** The zone map: the play keyboard at the left and the current part's zones
    of the current layer drawn over key and velocity. It owns the editor's zone
    selection; its listeners (the processor) delete zones and spread every
    selection change to the sections. */
class UISectionSamplerKeyboard : public UISectionKeyboard,
                                 public juce::KeyListener
{
public:
    explicit UISectionSamplerKeyboard (UIPageZones& page);
    ~UISectionSamplerKeyboard() override;

    void addListener (UISectionSamplerKeyboardListener* listener);

    /** The effective selection: the selected zones and those an additive lasso in progress catches. */
    ZoneSet getSelectedZones() const;
    /** Selects every zone of the current part on the layer (every zone for a layer below 0). */
    void selectZonesOfLayer (int layer);
    /** Deletes the selected zones through the listeners and empties the selection. */
    void deleteSelectedZones();
    void notifySelectionChanged();

    /** The zones were replaced behind the editor's back: forget them without
        touching them (no notification; the editor refreshes the sections). */
    void forgetZones();

    void refresh() override {}

    // juce::KeyListener, added to the editor window by the zones page.
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;
    bool keyStateChanged (bool isKeyDown, juce::Component* originatingComponent) override;
    using juce::Component::keyPressed;
    using juce::Component::keyStateChanged;

protected:
    ZoneSet selection;
    ZoneSet lassoZones;

private:
    std::vector<UISectionSamplerKeyboardListener*> listeners;
};

} // namespace SamplerGUI
