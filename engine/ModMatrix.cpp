/*
 * Keeps a list of separately allocated modulation slots and finds them by index; copying a matrix
 * clones each slot, so the copies share none.
 */
#include "engine/ModMatrix.h"

namespace SamplerEngine
{

ModMatrix::ModMatrix (std::size_t numSlots)
{
    slots.reserve (numSlots);
    for (std::size_t i = 0; i < numSlots; ++i)
        slots.push_back (std::make_unique<ModSlot>());
}

ModMatrix::ModMatrix (const ModMatrix& other)
{
    slots.reserve (other.slots.size());
    for (const auto& slot : other.slots)
        slots.push_back (std::make_unique<ModSlot> (*slot));
}

ModSlot* ModMatrix::getSlot (std::size_t index) noexcept
{
    // Past the end the answer is null, not an out-of-range read.
    return index < slots.size() ? slots[index].get() : nullptr;
}

const ModSlot* ModMatrix::getSlot (std::size_t index) const noexcept
{
    return index < slots.size() ? slots[index].get() : nullptr;
}

} // namespace SamplerEngine
