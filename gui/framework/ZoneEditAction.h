#pragma once

#include "gui/framework/ZoneSnapshot.h"

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

namespace SamplerGUI
{

class EditorContext;

/** One step of the edit history that changed zone settings: each zone's
    settings before and after. Undo writes the "before" values back, redo the
    "after" ones, both under the editor's access; when the zones are stale (the
    structure was replaced) it does nothing and fails, and the history is
    cleared. It only names its zones, never owns or frees them. */
class ZoneEditAction : public juce::UndoableAction
{
public:
    struct Change
    {
        SamplerEngine::Zone* zone;
        ZoneSnapshot before;
        ZoneSnapshot after;
    };

    /** `source` tells whose edit it is (a control): consecutive edits of one
        source to the same zones coalesce. The changes are already made. */
    ZoneEditAction (EditorContext& context, const void* source, std::vector<Change> changes);

    bool perform() override;
    bool undo() override;
    int getSizeInUnits() override;
    juce::UndoableAction* createCoalescedAction (juce::UndoableAction* nextAction) override;

    const void* getSource() const noexcept { return source; }
    const std::vector<Change>& getChanges() const noexcept { return changes; }
    /** The same source and the same zones, in the same order. */
    bool continues (const void* otherSource, const std::vector<SamplerEngine::Zone*>& zones) const noexcept;

private:
    bool apply (bool after);

    EditorContext& context;
    const void* source;
    std::vector<Change> changes;
    bool done = true;   // made before it was recorded: the history's first perform writes nothing
};

} // namespace SamplerGUI
