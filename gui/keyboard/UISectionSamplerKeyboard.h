#pragma once

#include "gui/keyboard/DropReader.h"
#include "gui/keyboard/UISectionKeyboard.h"
#include "gui/keyboard/ZoneMapGeometry.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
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
    selection change to the sections.

    On it the user drops WAV files to make zones (or one SFZ or SoundFont
    instrument, whose zones join the part on the current layer), selects
    (click, Ctrl-click, lasso), drags the selection up and down, resizes a
    single selected zone by its edges, and moves or deletes zones through the context menu or the
    Delete key. */
class UISectionSamplerKeyboard : public UISectionKeyboard,
                                 public juce::FileDragAndDropTarget,
                                 public juce::KeyListener
{
public:
    using HoverMode = ZoneMapGeometry::HoverMode;

    /** Shows the context menu and calls back with the chosen item's id (0: dismissed). */
    using MenuPresenter = std::function<void (juce::PopupMenu menu, std::function<void (int)> chosen)>;

    // The context menu's item ids.
    static constexpr int firstLayerItem = 1;   // "Move to Layer" "A" … "H": 1 … 8
    static constexpr int firstPartItem = 9;    // "Move to Part" "1" … "16": 9 … 24
    static constexpr int deleteItem = 25;

    explicit UISectionSamplerKeyboard (UIPageZones& page);
    ~UISectionSamplerKeyboard() override;

    void addListener (UISectionSamplerKeyboardListener* listener);

    /** The effective selection: the selected zones and those an additive lasso in progress catches. */
    ZoneSet getSelectedZones() const;
    /** The selected zones without the lasso's. */
    const ZoneSet& getSelection() const noexcept { return selection; }
    /** Selects every zone of the current part on the layer (every zone for a layer below 0). */
    void selectZonesOfLayer (int layer);
    /** Empties the selection and deletes its zones, as one step of the undo history. */
    void deleteSelectedZones();
    /** After an undo or redo: the zones it put back that lie in the current
        part become the selection; without any, the selection keeps the zones
        still in the current part. The sections show the zones anew either way. */
    void selectAfterHistoryStep (const ZoneSet& placedZones);
    /** When the current layer's zones all lie below the keys in view, scrolls
        down just far enough to show the lowest of them (to the white key at or
        below its lowest note). */
    void scrollToLowestZone();
    void notifySelectionChanged();

    /** The zones were replaced behind the editor's back: forget them without
        touching them (no notification; the editor refreshes the sections). */
    void forgetZones();

    void refresh() override {}

    // Zone-map geometry (call under the editor's access).
    /** The first visible zone, in list order, under the point (drawn position, without a drag's offset). */
    SamplerEngine::Zone* zoneAt (int x, int y) const;
    /** Where the zone is drawn: a selected zone shifted by the drag in progress. */
    juce::Rectangle<int> zoneRect (const SamplerEngine::Zone& zone) const;
    ZoneMapGeometry::MapLayout mapLayout() const noexcept;

    /** What the map says while the current part has no zones, and where it says it. */
    static constexpr const char* emptyPartHint = "Drop WAV, SFZ or SF2 files here";
    juce::Rectangle<int> emptyPartHintBounds() const;

    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

    // juce::FileDragAndDropTarget
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragMove (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    /** Message thread (the editor's timer): adds the zones of the drops read so far. */
    void addDroppedZones();
    /** Waits until every drop so far is read, then adds its zones. */
    void finishDrops();

    // juce::KeyListener, added to the editor window by the zones page: Delete
    // (or Backspace) deletes the selected zones; every other key goes on.
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;
    bool keyStateChanged (bool isKeyDown, juce::Component* originatingComponent) override;
    using juce::Component::keyPressed;
    using juce::Component::keyStateChanged;

    /** Replaces how the context menu is shown (by default next to the mouse, asynchronously). */
    void setMenuPresenter (MenuPresenter presenter) { menuPresenter = std::move (presenter); }
    /** The context menu as it is offered for the selection. */
    static juce::PopupMenu makeZoneMenu();

    HoverMode getHoverMode() const noexcept { return hoverMode; }
    int getDropNote() const noexcept { return dropNote; }
    int getDragOffset() const noexcept { return dragOffset; }
    bool isLassoActive() const noexcept { return lassoActive; }
    juce::Rectangle<int> getLassoRect() const noexcept { return { lasso.x, lasso.y, lasso.width, lasso.height }; }

protected:
    ZoneSet selection;
    ZoneSet lassoZones;

private:
    std::vector<SamplerEngine::Zone*> visibleZones() const;
    ZoneMapGeometry::ZoneRange rangeOf (const SamplerEngine::Zone& zone, bool shifted) const;
    bool drawZone (juce::Graphics& g, const SamplerEngine::Zone& zone) const;
    void paintDropRow (juce::Graphics& g) const;
    void paintEmptyPartHint (juce::Graphics& g) const;
    void updateHover (juce::Point<int> position);
    void setHover (HoverMode mode, juce::MouseCursor::StandardCursorType cursor);

    void pressZone (SamplerEngine::Zone& zone, bool ctrl, int y);
    void beginLasso (juce::Point<int> position, bool additive);
    void dragLasso (juce::Point<int> position);
    void endLasso();
    void dragZones (juce::Point<int> position);
    void resizeSelectedZone (int note, int velocity);
    void dropSelectionMove();

    void showZoneMenu();
    void performMenuItem (int id);
    void moveSelectionToLayer (int layer);
    void moveSelectionToPart (std::size_t part);

    std::vector<UISectionSamplerKeyboardListener*> listeners;
    int dragStartNote = -1;
    int dragOffset = 0;
    HoverMode hoverMode = ZoneMapGeometry::none;
    int dropNote = -1;
    juce::Point<int> lassoAnchor;
    KeyGeometry::Box lasso;
    bool lassoActive = false;
    bool lassoAdditive = false;
    std::optional<juce::Point<int>> mousePosition;   // the last position the mouse was seen at over the section
    MenuPresenter menuPresenter;
    DropReader dropReader;
};

} // namespace SamplerGUI
