#pragma once

#include <atomic>
#include <vector>

namespace SamplerEngine
{

class EngineLock;
class Zone;

/** What the editor publishes for the engine's note-on: whether an editor
    exists, whether its Solo toggle is on, and a snapshot of the zone selection.

    The flags are atomics. The selection snapshot is replaced on the message
    thread under the engine's edit scope (a swap of a list built beforehand;
    the old list is freed afterwards), and read by note-ons on the audio thread
    while the block holds the engine, so a note-on always sees one whole
    selection. Without an editor Solo never applies. */
class SoloState
{
public:
    /** CT */
    void setEditorPresent (bool present) noexcept { editorPresent.store (present, std::memory_order_relaxed); }
    /** CT */
    void setSolo (bool on) noexcept { solo.store (on, std::memory_order_relaxed); }
    bool isSolo() const noexcept { return solo.load (std::memory_order_relaxed); }
    /** CT: publishes a new selection (any order, duplicates allowed). */
    void setSelection (std::vector<const Zone*> zones, EngineLock* lock);

    /** CT, inside the engine's edit scope: exchanges the published selection with the list given. */
    void swapSelectionLocked (std::vector<const Zone*>& zones) noexcept { selection.swap (zones); }

    /** RT: an editor exists and its Solo is on. */
    bool isActive() const noexcept
    {
        return editorPresent.load (std::memory_order_relaxed) && solo.load (std::memory_order_relaxed);
    }
    /** RT (while holding the engine) or CT: the zone is in the published selection. */
    bool contains (const Zone* zone) const noexcept;

private:
    std::atomic<bool> editorPresent { false };
    std::atomic<bool> solo { false };
    std::vector<const Zone*> selection;   // sorted; replaced under the edit scope
};

} // namespace SamplerEngine
