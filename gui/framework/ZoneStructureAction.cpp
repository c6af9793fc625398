#include "gui/framework/ZoneStructureAction.h"

#include "engine/model/Multi.h"
#include "engine/model/Part.h"
#include "engine/zone/Zone.h"
#include "gui/framework/EditorContext.h"

#include <algorithm>
#include <map>

namespace SamplerGUI
{

ZoneStructureAction::ZoneStructureAction (EditorContext& editorContext) : context (editorContext)
{
}

// The held zones go with the action, on the message thread: no part holds them.
ZoneStructureAction::~ZoneStructureAction() = default;

void ZoneStructureAction::findPlacesBefore (const std::vector<Zone*>& zones)
{
    auto& multi = context.getMulti();
    for (auto* zone : zones)
    {
        for (std::size_t index = 0; index < multi.getNumParts(); ++index)
        {
            if (auto* part = multi.getPart (index))
            {
                if (const auto at = part->indexOfZone (zone); at >= 0)
                {
                    entries.push_back ({ zone, Place { index, static_cast<std::size_t> (at) }, std::nullopt });
                    break;
                }
            }
        }
    }
}

std::unique_ptr<ZoneStructureAction> ZoneStructureAction::deleting (EditorContext& context, const std::vector<Zone*>& zones)
{
    std::unique_ptr<ZoneStructureAction> action (new ZoneStructureAction (context));
    action->findPlacesBefore (zones);
    return action;
}

std::unique_ptr<ZoneStructureAction> ZoneStructureAction::adding (EditorContext& context, std::size_t part,
                                                                  std::vector<std::unique_ptr<Zone>> zones)
{
    std::unique_ptr<ZoneStructureAction> action (new ZoneStructureAction (context));
    auto* target = context.getMulti().getPart (part);
    auto next = target != nullptr ? target->getZones().size() : 0;
    for (auto& zone : zones)
    {
        if (zone == nullptr || target == nullptr)
            continue;   // nowhere to go: freed with the list
        if (target->containsZone (zone.get()))
        {
            zone.release();   // a zone the part already holds keeps its one owner
            continue;
        }
        action->entries.push_back ({ zone.get(), std::nullopt, Place { part, next++ } });
        action->held.push_back (std::move (zone));
    }
    return action;
}

std::unique_ptr<ZoneStructureAction> ZoneStructureAction::moving (EditorContext& context, const std::vector<Zone*>& zones, std::size_t target)
{
    std::unique_ptr<ZoneStructureAction> action (new ZoneStructureAction (context));
    auto* targetPart = context.getMulti().getPart (target);
    if (targetPart == nullptr)
        return action;
    action->findPlacesBefore (zones);

    // Appended after the target's zones that stay where they are.
    std::size_t next = targetPart->getZones().size();
    for (const auto& entry : action->entries)
        if (entry.before->part == target)
            --next;
    for (auto& entry : action->entries)
        entry.after = Place { target, next++ };
    return action;
}

bool ZoneStructureAction::perform()
{
    return move (true);
}

bool ZoneStructureAction::undo()
{
    return move (false);
}

bool ZoneStructureAction::move (bool forward)
{
    const auto access = context.access();
    if (! access)
        return false;
    auto& multi = context.getMulti();

    // Every zone leaves its old place first (one structural step per part) ...
    std::map<std::size_t, std::vector<Zone*>> leaving;
    for (const auto& entry : entries)
        if (const auto& from = forward ? entry.before : entry.after)
            leaving[from->part].push_back (entry.zone);
    for (const auto& [index, zones] : leaving)
        if (auto* part = multi.getPart (index))
            for (auto& zone : part->detachZones (zones))
                held.push_back (std::move (zone));

    // ... then each goes to its new one, in ascending index per part, so that
    // each lands at exactly the index it is given.
    std::map<std::size_t, std::vector<std::pair<std::size_t, Zone*>>> arriving;
    for (const auto& entry : entries)
        if (const auto& to = forward ? entry.after : entry.before)
            arriving[to->part].emplace_back (to->index, entry.zone);
    for (auto& [index, places] : arriving)
    {
        auto* part = multi.getPart (index);
        if (part == nullptr)
            continue;
        std::sort (places.begin(), places.end());
        std::vector<SamplerEngine::Part::Placement> placements;
        for (const auto& [at, zone] : places)
        {
            const auto owned = std::find_if (held.begin(), held.end(), [zone = zone] (const auto& h) { return h.get() == zone; });
            if (owned == held.end())
                continue;
            placements.push_back ({ at, std::move (*owned) });
            held.erase (owned);
        }
        part->insertZones (std::move (placements));
    }

    if (onMoved)
    {
        std::vector<Zone*> placed;
        for (const auto& entry : entries)
            if ((forward ? entry.after : entry.before).has_value())
                placed.push_back (entry.zone);
        onMoved (placed);
    }
    return true;
}

} // namespace SamplerGUI
