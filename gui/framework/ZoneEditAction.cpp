#include "gui/framework/ZoneEditAction.h"

#include "gui/framework/EditorContext.h"

#include <algorithm>

namespace SamplerGUI
{

ZoneEditAction::ZoneEditAction (EditorContext& editorContext, const void* editSource, std::vector<Change> madeChanges)
    : context (editorContext), source (editSource), changes (std::move (madeChanges))
{
}

bool ZoneEditAction::apply (bool after)
{
    const auto access = context.access();
    if (! access)
        return false;
    for (const auto& change : changes)
        (after ? change.after : change.before).applyTo (*change.zone, context);
    return true;
}

bool ZoneEditAction::perform()
{
    if (done)
    {
        done = false;   // the edit itself was the first perform
        return true;
    }
    return apply (true);
}

bool ZoneEditAction::undo()
{
    return apply (false);
}

int ZoneEditAction::getSizeInUnits()
{
    std::size_t bytes = sizeof (*this);
    for (const auto& change : changes)
        bytes += change.before.getSize() + change.after.getSize();
    return static_cast<int> (std::min<std::size_t> (bytes / 1024 + 1, 1 << 20));
}

bool ZoneEditAction::continues (const void* otherSource, const std::vector<SamplerEngine::Zone*>& zones) const noexcept
{
    return otherSource == source && zones.size() == changes.size()
           && std::equal (zones.begin(), zones.end(), changes.begin(), [] (auto* zone, const Change& change) { return zone == change.zone; });
}

juce::UndoableAction* ZoneEditAction::createCoalescedAction (juce::UndoableAction* nextAction)
{
    auto* next = dynamic_cast<ZoneEditAction*> (nextAction);
    if (next == nullptr || next->source != source || next->changes.size() != changes.size())
        return nullptr;
    std::vector<Change> merged;
    merged.reserve (changes.size());
    for (std::size_t i = 0; i < changes.size(); ++i)
    {
        if (changes[i].zone != next->changes[i].zone)
            return nullptr;
        merged.push_back ({ changes[i].zone, changes[i].before, next->changes[i].after });
    }
    auto* coalesced = new ZoneEditAction (context, source, std::move (merged));
    coalesced->done = false;   // the history does not perform a coalesced action again
    return coalesced;
}

} // namespace SamplerGUI
