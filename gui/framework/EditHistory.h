#pragma once

#include "gui/framework/ZoneEditAction.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>
#include <vector>

namespace SamplerGUI
{

class EditorContext;
class ZoneStructureAction;

/** The editor's undo history (a juce::UndoManager): every change the user
    makes to zones is one step. Settings edits come as ZoneEditActions (the
    sections' bindings, the step editor, the modulation rows, the zone map's
    moves and resizes, the wave view's loop points); structural ones (drops,
    deletes, moves to another part) as ZoneStructureActions.

    A step is what one gesture does: a press of the mouse or a key begins a
    new one, and the edits of one control to the same zones until then
    coalesce (a drag of a slider is one step however many values it passes).
    A structural change is always a step of its own.

    Only the message thread uses it. Its actions name zones of the installed
    structure, so whoever replaces the structure clears it (imports, a host
    restore, the editor catching up with one made on another thread). */
class EditHistory
{
public:
    explicit EditHistory (EditorContext& context);
    ~EditHistory();

    /** The user pressed the mouse or a key: the next edit starts a new step. */
    void beginGesture() noexcept { gestureBegun = true; }

    /** Edits the zones (under the editor's access; nothing when it is stale)
        and records what changed as one step, or as part of the last one when
        it continues it. Returns false when the zones were stale. */
    bool editZones (const std::vector<SamplerEngine::Zone*>& zones, const void* source,
                    const std::function<void (SamplerEngine::Zone&)>& edit);

    /** Performs a structural change and records it as a step of its own. */
    void performStructure (std::unique_ptr<ZoneStructureAction> action);

    /** One step back or forward; false when there was none (or it could not be made). */
    bool undo();
    bool redo();
    bool canUndo() const { return manager.canUndo(); }
    bool canRedo() const { return manager.canRedo(); }
    /** Forgets every step. */
    void clear();

    /** Called after a step was undone or redone, with the zones a structural step put back into parts. */
    std::function<void (const std::vector<SamplerEngine::Zone*>& placedZones)> onStepTaken;

    juce::UndoManager& getUndoManager() noexcept { return manager; }

private:
    bool step (bool forward);

    EditorContext& context;
    juce::UndoManager manager;
    bool gestureBegun = true;
    // The last settings edit, so that the next one from the same source continues it.
    const void* lastSource = nullptr;
    std::vector<SamplerEngine::Zone*> lastZones;
    // What the structural actions of the step being undone or redone put into parts.
    std::vector<SamplerEngine::Zone*> placedInStep;
};

} // namespace SamplerGUI
