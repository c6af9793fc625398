#pragma once

#include "gui/framework/CycleComponent.h"
#include "gui/framework/EditorContext.h"
#include "gui/framework/SliderLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <set>
#include <vector>

namespace SamplerEngine
{
class Zone;
}

namespace SamplerGUI
{

class EditorContext;
class UIPage;

/** A rectangular panel that shows and edits one group of settings of the
    selected zones. It keeps its own copy of the effective selection, replaced
    only by the refresh protocol (the editor sets it, then calls refresh), and
    shows the representative zone: the first selected zone by address. Edits go
    to every selected zone unless the section says otherwise. */
class UISection : public juce::Component
{
public:
    using SliderLookAndFeel = SamplerGUI::SliderLookAndFeel;
    using CycleComponent = SamplerGUI::CycleComponent;
    using ZoneSet = std::set<SamplerEngine::Zone*>;

    /** An empty title makes a section without a title bar. */
    UISection (UIPage& page, const juce::String& title);
    ~UISection() override;

    /** The section's background; sections that draw their own area override it. */
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Make the controls show the zones of the selection. */
    virtual void refresh() = 0;

    /** The refresh protocol's step: the section's copy of the selection. */
    void setSelectedZones (ZoneSet zones) { selectedZones = std::move (zones); }
    const ZoneSet& getSelectedZones() const noexcept { return selectedZones; }
    /** The first selected zone by address, or none. */
    SamplerEngine::Zone* getRepresentativeZone() const noexcept;

    UIPage& getPage() const noexcept { return page; }
    EditorContext& getContext() const noexcept;
    juce::Label* getTitleLabel() const noexcept { return titleLabel.get(); }

    /** Writes an edit into every selected zone, holding the editor's access,
        as a step of the undo history (`source`, the control edited, lets a
        drag of it coalesce into one step; none: the section); does nothing
        (and returns false) when the zones are stale. */
    template <typename Edit>
    bool editSelectedZones (Edit&& edit, const void* source = nullptr)
    {
        return editZones ({ selectedZones.begin(), selectedZones.end() }, source, std::forward<Edit> (edit));
    }

    /** A control of a section changes its value at once (a typed value, a
        reset, a wheel move): what follows begins a new step of the undo
        history, whatever the last press was. Nothing outside a section. */
    static void beginGestureAt (juce::Component& control);

    /** A control and what it does, in a musician's words. */
    struct Tooltip
    {
        juce::Component& control;
        const char* text;
    };

    /** Gives each control of the table its tooltip (each section keeps its texts in one table; a
        control that is not a tooltip client is passed over). */
    static void setTooltips (std::initializer_list<Tooltip> table);

    /** The same for the zones given. */
    bool editZones (const std::vector<SamplerEngine::Zone*>& zones, const void* source,
                    const std::function<void (SamplerEngine::Zone&)>& edit);

protected:
    /** Shows or hides every child but the title bar (a section without zones to show shows only its title). */
    void showControls (bool shown);

    /** The look of the section's sliders. It belongs to this base, so it
        outlives every control of the section (they are members of the
        subclasses, destroyed first): no control needs its look reset. */
    SliderLookAndFeel sliderLookAndFeel;
    ZoneSet selectedZones;

private:
    UIPage& page;
    std::unique_ptr<juce::Label> titleLabel;

    JUCE_DECLARE_NON_COPYABLE (UISection)
};

} // namespace SamplerGUI
