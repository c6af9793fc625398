#pragma once

#include "engine/zone/ModSlot.h"
#include "persistence/XmlFwd.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace SamplerEngine
{

/** The zone's list of modulation slots. Its length is fixed once the zone is
    built (five for every zone the editor makes; none for a zone read without a
    matrix), so the audio thread can walk it while the editor edits the slots. */
class ModMatrix
{
public:
    static constexpr std::size_t slotCount = 5;

    /** CT: made with its zone, before the zone is installed. */
    explicit ModMatrix (std::size_t numSlots = slotCount);
    /** CT: copies every slot. */
    ModMatrix (const ModMatrix& other);
    ModMatrix& operator= (const ModMatrix&) = delete;

    // RT, CT: the slot at the index, none outside the list; the length never changes.
    ModSlot* getSlot (std::size_t index) noexcept { return index < slots.size() ? slots[index].get() : nullptr; }
    const ModSlot* getSlot (std::size_t index) const noexcept { return index < slots.size() ? slots[index].get() : nullptr; }
    std::size_t getNumSlots() const noexcept { return slots.size(); }

    /** RT, CT: advanced after every edit of any of its slots (release; read
        with acquire), so a voice can keep the list of slots that route
        something and look at the others again only when the count moves. */
    std::uint64_t getChangeCount() const noexcept { return changes.load (std::memory_order_acquire); }

    /** CT: writes the first five slots. */
    void writeXml (Persistence::ElementWriter& writer) const;
    xmlNode* toXml() const;
    /** CT: takes at most five `modslot` children and fills up to exactly five. */
    static std::unique_ptr<ModMatrix> fromXml (const xmlNode* element);

private:
    /** Makes every slot count its edits here. */
    void adoptSlots() noexcept;

    std::vector<std::unique_ptr<ModSlot>> slots;
    std::atomic<std::uint64_t> changes { 0 };
};

} // namespace SamplerEngine
