#include "gui/keyboard/UISectionSamplerKeyboard.h"

#include "engine/model/Part.h"
#include "engine/zone/Zone.h"
#include "importers/Sf2Importer.h"
#include "gui/InstrumentImport.h"
#include "gui/UISectionSamplerKeyboardListener.h"
#include "gui/framework/EditHistory.h"
#include "gui/framework/EditorColours.h"
#include "gui/framework/EditorContext.h"
#include "gui/keyboard/DroppedFiles.h"
#include "gui/zones/UIPageZones.h"

#include <algorithm>

namespace SamplerGUI
{

namespace
{
    constexpr float textHeight = 13.0f;

    juce::Rectangle<int> toRectangle (const KeyGeometry::Box& box) { return { box.x, box.y, box.width, box.height }; }

    bool holds (const UISection::ZoneSet& zones, const SamplerEngine::Zone& zone)
    {
        return zones.count (const_cast<SamplerEngine::Zone*> (&zone)) > 0;
    }

    void showNextToMouse (juce::PopupMenu menu, std::function<void (int)> chosen)
    {
        menu.showMenuAsync (juce::PopupMenu::Options().withMousePosition(), std::move (chosen));
    }
}

UISectionSamplerKeyboard::UISectionSamplerKeyboard (UIPageZones& page) : UISectionKeyboard (page), menuPresenter (showNextToMouse)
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

    // Every copy of the selection is dropped before any of its zones leaves its part.
    const std::vector<SamplerEngine::Zone*> doomed (selection.begin(), selection.end());
    selection.clear();
    lassoZones.clear();
    notifySelectionChanged();

    getContext().deleteZones (doomed);   // the history keeps them for an undo
    repaint();
}

void UISectionSamplerKeyboard::selectAfterHistoryStep (const ZoneSet& placedZones)
{
    const auto access = getContext().access();
    if (! access)
        return;
    auto* part = getContext().getCurrentPartObject();
    const auto inPart = [part] (SamplerEngine::Zone* zone) { return part != nullptr && part->containsZone (zone); };

    ZoneSet kept;
    for (auto* zone : placedZones.empty() ? selection : placedZones)
        if (inPart (zone))
            kept.insert (zone);
    selection = std::move (kept);
    lassoZones.clear();
    dragStartNote = -1;
    dragOffset = 0;
    if (const auto shown = visibleZones(); ! placedZones.empty() && ! selection.empty())
        if (std::none_of (shown.begin(), shown.end(), [this] (auto* zone) { return selection.count (zone) > 0; }))
            zonesPage.setCurrentLayer ((*selection.begin())->getLayer());   // where the zones put back are
    notifySelectionChanged();   // the sections show the values the step restored
    repaint();
}

void UISectionSamplerKeyboard::scrollToLowestZone()
{
    const auto access = getContext().access();
    if (! access)
        return;
    const auto zones = visibleZones();
    if (zones.empty())
        return;
    int lowest = KeyGeometry::numNotes;
    for (auto* zone : zones)
        lowest = std::min (lowest, std::min (zone->getMinNote(), zone->getMaxNote()));
    if (lowest >= lowestNote)
        return;   // in view, or above it: as it opens

    int note = std::max (lowest, 0);
    while (note > 0 && KeyGeometry::isBlackKey (note))
        --note;   // the keyboard scrolls by white keys
    lowestNote = std::min (note, maxLowestNote);
    repaint();
}

void UISectionSamplerKeyboard::forgetZones()
{
    selection.clear();
    lassoZones.clear();
    dragStartNote = -1;
    dragOffset = 0;
    hoverMode = ZoneMapGeometry::none;
}

// Geometry

ZoneMapGeometry::MapLayout UISectionSamplerKeyboard::mapLayout() const noexcept
{
    return { getWidth(), getHeight(), lowestNote, keyUnit, keyWidth };
}

std::vector<SamplerEngine::Zone*> UISectionSamplerKeyboard::visibleZones() const
{
    std::vector<SamplerEngine::Zone*> zones;
    const int layer = zonesPage.getCurrentLayer();
    if (auto* part = getContext().getCurrentPartObject())
        for (const auto& zone : part->getZones())
            if (zone->getLayer() == layer)
                zones.push_back (zone.get());
    return zones;
}

ZoneMapGeometry::ZoneRange UISectionSamplerKeyboard::rangeOf (const SamplerEngine::Zone& zone, bool shifted) const
{
    const int offset = shifted && dragStartNote >= 0 && holds (selection, zone) ? dragOffset : 0;
    return { zone.getMinNote() + offset, zone.getMaxNote() + offset, zone.getMinVelocity(), zone.getMaxVelocity() };
}

juce::Rectangle<int> UISectionSamplerKeyboard::zoneRect (const SamplerEngine::Zone& zone) const
{
    return toRectangle (ZoneMapGeometry::zoneRect (mapLayout(), rangeOf (zone, true)));
}

SamplerEngine::Zone* UISectionSamplerKeyboard::zoneAt (int x, int y) const
{
    for (auto* zone : visibleZones())
        if (ZoneMapGeometry::zoneRect (mapLayout(), rangeOf (*zone, false)).contains (x, y))
            return zone;
    return nullptr;
}

// Painting

void UISectionSamplerKeyboard::paint (juce::Graphics& g)
{
    paintKeys (g);
    g.setFont (textHeight);

    const auto access = getContext().access();
    if (access)
    {
        std::vector<const SamplerEngine::Zone*> hovered;
        for (auto* zone : visibleZones())
            if (drawZone (g, *zone))
                hovered.push_back (zone);
        for (auto* zone : hovered)
            drawZone (g, *zone);   // on top of its neighbours
        if (auto* part = getContext().getCurrentPartObject(); part != nullptr && part->getZones().empty())
            paintEmptyPartHint (g);
    }

    paintDropRow (g);
    if (lassoActive)
    {
        g.setColour (EditorColours::lassoFill);
        g.fillRect (toRectangle (lasso));
        g.setColour (EditorColours::lassoOutline);
        g.drawRect (toRectangle (lasso), 1);
    }
}

bool UISectionSamplerKeyboard::drawZone (juce::Graphics& g, const SamplerEngine::Zone& zone) const
{
    const auto r = zoneRect (zone);
    const bool selected = holds (selection, zone) || holds (lassoZones, zone);

    g.setColour (getContext().isZoneSounding (zone) ? EditorColours::active
                 : selected                          ? EditorColours::zoneSelected
                                                     : EditorColours::zone);
    g.fillRect (r);

    const bool hovered = mousePosition.has_value() && r.contains (*mousePosition) && ! selected && ! lassoActive;
    g.setColour (hovered ? EditorColours::highlight : EditorColours::outline);
    g.drawRect (r.withHeight (r.getHeight() + 1), 1);

    g.setColour (EditorColours::highlight);
    g.drawText (zone.getName(), r.withTrimmedTop (2).withHeight (r.getHeight() - 4), juce::Justification::centred, true);
    return hovered;
}

juce::Rectangle<int> UISectionSamplerKeyboard::emptyPartHintBounds() const
{
    return getLocalBounds().withTrimmedLeft (keyWidth).withSizeKeepingCentre (juce::jmin (getWidth() - keyWidth - 16, 260), 48);
}

void UISectionSamplerKeyboard::paintEmptyPartHint (juce::Graphics& g) const
{
    const auto r = emptyPartHintBounds();
    g.setColour (EditorColours::zone);
    g.drawRect (r, 1);
    g.setColour (EditorColours::highlight);
    g.drawFittedText (emptyPartHint, r.reduced (6, 4), juce::Justification::centred, 2);
}

void UISectionSamplerKeyboard::paintDropRow (juce::Graphics& g) const
{
    if (dropNote < 0)
        return;
    const auto row = toRectangle (ZoneMapGeometry::dropRowRect (mapLayout(), dropNote));
    g.setColour (EditorColours::highlight);
    g.drawRect (row, 1);
    g.drawText (noteName (dropNote), row.withWidth (getWidth() - keyWidth), juce::Justification::centred, true);
}

// Hover and cursor

void UISectionSamplerKeyboard::setHover (HoverMode mode, juce::MouseCursor::StandardCursorType cursor)
{
    hoverMode = mode;
    setMouseCursor (cursor);
}

void UISectionSamplerKeyboard::updateHover (juce::Point<int> position)
{
    auto* zone = zoneAt (position.x, position.y);
    if (zone == nullptr || selection.count (zone) == 0)
        return setHover (ZoneMapGeometry::none, juce::MouseCursor::NormalCursor);

    auto mode = ZoneMapGeometry::moveSelection;
    if (selection.size() == 1)
    {
        auto* only = *selection.begin();
        mode = ZoneMapGeometry::edgeAt (ZoneMapGeometry::zoneRect (mapLayout(), rangeOf (*only, true)), position.x, position.y);
    }

    switch (mode)
    {
        case ZoneMapGeometry::topEdge:    return setHover (mode, juce::MouseCursor::TopEdgeResizeCursor);
        case ZoneMapGeometry::bottomEdge: return setHover (mode, juce::MouseCursor::BottomEdgeResizeCursor);
        case ZoneMapGeometry::leftEdge:   return setHover (mode, juce::MouseCursor::LeftEdgeResizeCursor);
        case ZoneMapGeometry::rightEdge:  return setHover (mode, juce::MouseCursor::RightEdgeResizeCursor);
        default:                          return setHover (ZoneMapGeometry::moveSelection, juce::MouseCursor::DraggingHandCursor);
    }
}

void UISectionSamplerKeyboard::mouseMove (const juce::MouseEvent& event)
{
    mousePosition = event.getPosition();
    const auto access = getContext().access();
    if (access && dragStartNote < 0)
        updateHover (event.getPosition());
    repaint();
}

void UISectionSamplerKeyboard::mouseExit (const juce::MouseEvent&)
{
    mousePosition.reset();
    repaint();
}

// Mouse: selecting, lasso, dragging

void UISectionSamplerKeyboard::mouseDown (const juce::MouseEvent& event)
{
    const auto position = event.getMouseDownPosition().roundToInt();
    mousePosition = position;
    pressKeyAt (position);

    const auto access = getContext().access();
    if (! access)
        return;

    const bool ctrl = juce::ModifierKeys::currentModifiers.isCommandDown();
    if (auto* zone = zoneAt (position.x, position.y))
    {
        pressZone (*zone, ctrl, position.y);
        if (event.mods.isRightButtonDown())
            showZoneMenu();
    }
    else if (position.x >= keyWidth)
    {
        beginLasso (position, ctrl);
    }
    updateHover (position);
    repaint();
}

void UISectionSamplerKeyboard::pressZone (SamplerEngine::Zone& zone, bool ctrl, int y)
{
    if (selection.count (&zone) == 0)
    {
        if (! ctrl)
            selection.clear();
        selection.insert (&zone);
    }
    else if (ctrl)
    {
        selection.erase (&zone);
    }
    // A plain click on a selected zone keeps the selection, so that it can be dragged.
    dragStartNote = ZoneMapGeometry::noteAtY (mapLayout(), y);
    dragOffset = 0;
    notifySelectionChanged();
}

void UISectionSamplerKeyboard::beginLasso (juce::Point<int> position, bool additive)
{
    lassoActive = true;
    lassoAnchor = position;
    lasso = { position.x, position.y, 0, 0 };
    lassoAdditive = additive;
    lassoZones.clear();
    if (! additive)
        selection.clear();
    notifySelectionChanged();
}

void UISectionSamplerKeyboard::mouseDrag (const juce::MouseEvent& event)
{
    const auto position = event.getPosition();
    mousePosition = position;
    followKeyTo (position);

    const auto access = getContext().access();
    if (! access)
        return;

    if (lassoActive)
        dragLasso (position);
    else
        dragZones (position);
}

void UISectionSamplerKeyboard::dragLasso (juce::Point<int> position)
{
    lasso = ZoneMapGeometry::lassoRect (mapLayout(), lassoAnchor.x, lassoAnchor.y, position.x, position.y);

    const auto before = getSelectedZones();
    auto& filling = lassoAdditive ? lassoZones : selection;
    filling.clear();
    for (auto* zone : visibleZones())
        if (ZoneMapGeometry::lassoCatches (lasso, ZoneMapGeometry::zoneRect (mapLayout(), rangeOf (*zone, true))))
            filling.insert (zone);

    // Coalesced: the sections and the engine hear of the lasso only when what it catches changes.
    if (getSelectedZones() != before)
        notifySelectionChanged();
    repaint();
}

void UISectionSamplerKeyboard::dragZones (juce::Point<int> position)
{
    const auto layout = mapLayout();
    const int note = ZoneMapGeometry::noteAtY (layout, position.y);

    if (hoverMode == ZoneMapGeometry::moveSelection)
    {
        const int offset = dragStartNote >= 0 ? note - dragStartNote : 0;
        if (offset != dragOffset)
        {
            dragOffset = offset;   // drawn shifted; the zones move at mouse-up
            repaint();
        }
        return;
    }
    if (hoverMode != ZoneMapGeometry::none && selection.size() == 1)
        resizeSelectedZone (note, ZoneMapGeometry::velocityAtX (layout, position.x));
}

void UISectionSamplerKeyboard::resizeSelectedZone (int note, int velocity)
{
    auto& zone = **selection.begin();
    auto range = rangeOf (zone, false);
    if (! ZoneMapGeometry::dragEdge (range, hoverMode, note, velocity))
        return;

    // One step of the history however long the edge is dragged.
    editZones ({ &zone }, &hoverMode, [&range] (SamplerEngine::Zone& resized) {
        resized.setMinNote (range.minNote);
        resized.setMaxNote (range.maxNote);
        resized.setMinVelocity (range.minVelocity);
        resized.setMaxVelocity (range.maxVelocity);
    });
    notifySelectionChanged();
    repaint();
}

void UISectionSamplerKeyboard::mouseUp (const juce::MouseEvent&)
{
    releaseKey();

    const auto access = getContext().access();
    if (access)
    {
        if (lassoActive)
            endLasso();
        else if (dragStartNote >= 0)
            dropSelectionMove();
    }
    repaint();
}

void UISectionSamplerKeyboard::endLasso()
{
    lassoActive = false;
    lassoAnchor = {};
    lasso = {};
    if (lassoAdditive)
        selection.insert (lassoZones.begin(), lassoZones.end());
    lassoZones.clear();   // the effective selection stays as it was: nothing to notify
}

void UISectionSamplerKeyboard::dropSelectionMove()
{
    if (dragOffset != 0)
    {
        const int offset = dragOffset;
        editZones ({ selection.begin(), selection.end() }, &dragOffset, [offset] (SamplerEngine::Zone& zone) {
            zone.setMinNote (zone.getMinNote() + offset);
            zone.setMaxNote (zone.getMaxNote() + offset);
            zone.normalizeNoteRange();
        });
    }
    notifySelectionChanged();
    dragStartNote = -1;
    dragOffset = 0;
}

// The context menu

juce::PopupMenu UISectionSamplerKeyboard::makeZoneMenu()
{
    juce::PopupMenu layers;
    for (int layer = 0; layer < UIPageZones::numLayers; ++layer)
        layers.addItem (firstLayerItem + layer, juce::String::charToString (static_cast<juce::juce_wchar> ('A' + layer)));

    juce::PopupMenu parts;
    for (int part = 0; part < SamplerEngine::partCount; ++part)
        parts.addItem (firstPartItem + part, juce::String (part + 1));

    juce::PopupMenu menu;
    menu.addSubMenu ("Move to Layer", layers);
    menu.addSubMenu ("Move to Part", parts);
    menu.addItem (deleteItem, "Delete");
    return menu;
}

void UISectionSamplerKeyboard::showZoneMenu()
{
    // A right-click drags nothing, and the menu may take the mouse's release.
    dragStartNote = -1;
    dragOffset = 0;
    juce::Component::SafePointer<UISectionSamplerKeyboard> self (this);
    menuPresenter (makeZoneMenu(), [self] (int id)
    {
        if (self != nullptr)
            self->performMenuItem (id);
    });
}

void UISectionSamplerKeyboard::performMenuItem (int id)
{
    const auto access = getContext().access();
    if (! access)
        return;   // the zones were replaced while the menu was open

    if (id >= firstLayerItem && id < firstLayerItem + UIPageZones::numLayers)
        moveSelectionToLayer (id - firstLayerItem);
    else if (id >= firstPartItem && id < firstPartItem + SamplerEngine::partCount)
        moveSelectionToPart (static_cast<std::size_t> (id - firstPartItem));
    else if (id == deleteItem)
        deleteSelectedZones();
}

void UISectionSamplerKeyboard::moveSelectionToLayer (int layer)
{
    editZones ({ selection.begin(), selection.end() }, &lassoZones, [layer] (SamplerEngine::Zone& zone) { zone.setLayer (layer); });
    zonesPage.setCurrentLayer (layer);
    repaint();
}

void UISectionSamplerKeyboard::moveSelectionToPart (std::size_t part)
{
    // The zones keep their place in the selection: they stay alive, in another part.
    getContext().moveZonesToPart ({ selection.begin(), selection.end() }, part);
    getContext().selectPart (part);
    getContext().getEditorComponent().repaint();
}

// Dropping files

bool UISectionSamplerKeyboard::isInterestedInFileDrag (const juce::StringArray& files)
{
    if (DroppedFiles::isTakenDrop (files))
        return true;
    // Asked as the drag comes over the keyboard: the user learns why it will not land.
    getContext().showMessage (DroppedFiles::refusal (files));
    return false;
}

void UISectionSamplerKeyboard::fileDragEnter (const juce::StringArray&, int, int y)
{
    dropNote = ZoneMapGeometry::noteAtY (mapLayout(), y);
    repaint();
}

void UISectionSamplerKeyboard::fileDragMove (const juce::StringArray& files, int x, int y)
{
    fileDragEnter (files, x, y);
}

void UISectionSamplerKeyboard::fileDragExit (const juce::StringArray&)
{
    dropNote = -1;
    repaint();
}

void UISectionSamplerKeyboard::filesDropped (const juce::StringArray& files, int, int y)
{
    const int firstNote = dropNote >= 0 ? dropNote : ZoneMapGeometry::noteAtY (mapLayout(), y);
    const int layer = std::max (zonesPage.getCurrentLayer(), 0);
    const auto part = getContext().getCurrentPart();
    dropNote = -1;
    repaint();

    // Read in the background with no lock held; the editor's timer adds the zones.
    if (! DroppedFiles::isInstrumentDrop (files))
    {
        dropReader.read (files, firstNote, layer, part);
        return;
    }
    const auto file = juce::File::createFileWithoutCheckingPath (files[0]);
    if (! InstrumentImport::isSoundFontFile (file))
    {
        dropReader.importSfz (file, layer, part);
        return;
    }

    // A bank is opened here (its presets only: quick) and asks which preset to import.
    juce::String error;
    auto bank = InstrumentImport::openBank (file, error);
    if (bank == nullptr)
    {
        getContext().showMessage (error);
        return;
    }
    juce::Component::SafePointer<UISectionSamplerKeyboard> self (this);
    menuPresenter (InstrumentImport::makePresetMenu (bank->importer->getBank()), [self, bank, layer, part] (int id)
    {
        if (self != nullptr && id > 0)
            self->dropReader.importPreset (bank, static_cast<std::size_t> (id - 1), layer, part);
    });
}

void UISectionSamplerKeyboard::addDroppedZones()
{
    for (auto& batch : dropReader.takeFinished())
    {
        if (! batch.zones.empty())
        {
            getContext().addZones (batch.part, std::move (batch.zones));   // one structural step per drop
            repaint();
        }
        getContext().showMessage (batch.message);
    }
}

void UISectionSamplerKeyboard::finishDrops()
{
    dropReader.waitUntilIdle();
    addDroppedZones();
}

// Keys

bool UISectionSamplerKeyboard::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    const auto modifiers = key.getModifiers();
    const bool deleteKey = key.getKeyCode() == juce::KeyPress::deleteKey || key.getKeyCode() == juce::KeyPress::backspaceKey;
    if (! deleteKey || modifiers.isShiftDown() || modifiers.isCtrlDown() || modifiers.isAltDown() || modifiers.isCommandDown())
        return false;   // the editor's undo keys, or the host's
    getContext().getHistory().beginGesture();
    deleteSelectedZones();
    return true;   // the editor's Delete, even with nothing selected: it never deletes in the host behind the editor
}

bool UISectionSamplerKeyboard::keyStateChanged (bool, juce::Component*)
{
    return false;
}

} // namespace SamplerGUI
