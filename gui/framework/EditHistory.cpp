#include "gui/framework/EditHistory.h"

#include "gui/framework/EditorContext.h"
#include "gui/framework/ZoneStructureAction.h"

namespace SamplerGUI
{

namespace
{
    // Units of a kilobyte (ZoneEditAction::getSizeInUnits): the history keeps
    // at least this many steps, and beyond them up to 64 MB of them.
    constexpr int unitsToKeep = 64 * 1024;
    constexpr int stepsToKeep = 100;
}

EditHistory::EditHistory (EditorContext& editorContext) : context (editorContext), manager (unitsToKeep, stepsToKeep)
{
}

EditHistory::~EditHistory() = default;

bool EditHistory::editZones (const std::vector<SamplerEngine::Zone*>& zones, const void* source,
                             const std::function<void (SamplerEngine::Zone&)>& edit)
{
    const auto access = context.access();
    if (! access)
        return false;

    std::vector<ZoneEditAction::Change> changes;
    changes.reserve (zones.size());
    for (auto* zone : zones)
    {
        ZoneSnapshot before (*zone);
        edit (*zone);
        ZoneSnapshot after (*zone);
        changes.push_back ({ zone, std::move (before), std::move (after) });
    }
    std::erase_if (changes, [] (const ZoneEditAction::Change& change) { return change.before == change.after; });
    if (changes.empty())
        return true;   // nothing changed: no step

    std::vector<SamplerEngine::Zone*> changed;
    for (const auto& change : changes)
        changed.push_back (change.zone);
    const bool continues = ! gestureBegun && lastSource == source && lastZones == changed;
    if (! continues)
        manager.beginNewTransaction();
    manager.perform (new ZoneEditAction (context, source, std::move (changes)));
    gestureBegun = false;
    lastSource = source;
    lastZones = std::move (changed);
    return true;
}

void EditHistory::performStructure (std::unique_ptr<ZoneStructureAction> action)
{
    action->onMoved = [this] (const std::vector<SamplerEngine::Zone*>& placed) {
        placedInStep.insert (placedInStep.end(), placed.begin(), placed.end());
    };
    manager.beginNewTransaction();
    manager.perform (action.release());
    placedInStep.clear();
    lastSource = nullptr;
    lastZones.clear();
    gestureBegun = true;   // whatever follows is a step of its own
}

bool EditHistory::step (bool forward)
{
    if (forward ? ! manager.canRedo() : ! manager.canUndo())
        return false;
    placedInStep.clear();
    {
        const auto access = context.access();
        if (! access)
        {
            clear();   // the zones it names were replaced
            return false;
        }
        if (forward)
            manager.redo();
        else
            manager.undo();
    }
    lastSource = nullptr;
    lastZones.clear();
    gestureBegun = true;
    const auto placed = std::move (placedInStep);
    placedInStep.clear();
    if (onStepTaken)
        onStepTaken (placed);
    return true;
}

bool EditHistory::undo()
{
    return step (false);
}

bool EditHistory::redo()
{
    return step (true);
}

void EditHistory::clear()
{
    manager.clearUndoHistory();
    lastSource = nullptr;
    lastZones.clear();
    gestureBegun = true;
}

} // namespace SamplerGUI
