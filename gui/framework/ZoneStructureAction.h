#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace SamplerEngine
{
class Zone;
}

namespace SamplerGUI
{

class EditorContext;

/** One step of the edit history that changed which part holds which zones:
    zones added (a drop), deleted, or moved to another part. It knows each
    zone's place (part and index in its zone list) before and after the step,
    and goes from one to the other with the engine's structural operations
    (Part::detachZones, Part::insertZones: each takes the engine's edit scope
    itself), so undo puts every zone back at the very index it had, and the
    zones are the same objects throughout.

    While a zone has no place (deleted, or added and undone) the action owns
    it; no part, voice or selection refers to it then. Every perform and undo
    holds the editor's access and fails, changing nothing, when the structure
    was replaced (the history is then cleared). */
class ZoneStructureAction : public juce::UndoableAction
{
public:
    using Zone = SamplerEngine::Zone;

    /** Deletes the zones from whichever parts hold them. */
    static std::unique_ptr<ZoneStructureAction> deleting (EditorContext& context, const std::vector<Zone*>& zones);
    /** Appends the zones to the part, in order. */
    static std::unique_ptr<ZoneStructureAction> adding (EditorContext& context, std::size_t part,
                                                        std::vector<std::unique_ptr<Zone>> zones);
    /** Takes the zones out of whichever parts hold them and appends them to the target part, in order. */
    static std::unique_ptr<ZoneStructureAction> moving (EditorContext& context, const std::vector<Zone*>& zones, std::size_t target);

    ~ZoneStructureAction() override;

    bool perform() override;
    bool undo() override;

    /** Told, after each perform and undo, of the zones it put into a part. */
    std::function<void (const std::vector<Zone*>& placed)> onMoved;

private:
    struct Place
    {
        std::size_t part;
        std::size_t index;
    };

    struct Entry
    {
        Zone* zone;
        std::optional<Place> before;
        std::optional<Place> after;
    };

    explicit ZoneStructureAction (EditorContext& context);
    void findPlacesBefore (const std::vector<Zone*>& zones);
    bool move (bool forward);

    EditorContext& context;
    std::vector<Entry> entries;
    std::vector<std::unique_ptr<Zone>> held;   // the zones without a place
};

} // namespace SamplerGUI
