#include "engine/zone/ModMatrix.h"

namespace SamplerEngine
{

ModMatrix::ModMatrix (std::size_t numSlots)
{
    slots.reserve (numSlots);
    for (std::size_t i = 0; i < numSlots; ++i)
        slots.push_back (std::make_unique<ModSlot>());
    adoptSlots();
}

ModMatrix::ModMatrix (const ModMatrix& other)
{
    slots.reserve (other.slots.size());
    for (const auto& slot : other.slots)
        slots.push_back (std::make_unique<ModSlot> (*slot));
    adoptSlots();
}

void ModMatrix::adoptSlots() noexcept
{
    for (auto& slot : slots)
        if (slot != nullptr)
            slot->matrixChanges = &changes;
}

} // namespace SamplerEngine

//==============================================================================
// Document form.

#include "persistence/TreeElementWriter.h"
#include "persistence/RecordXml.h"

namespace SamplerEngine
{

void ModMatrix::writeXml (Persistence::ElementWriter& writer) const
{
    writer.startElement ("modmatrix");
    for (std::size_t i = 0; i < slots.size() && i < slotCount; ++i)
        slots[i]->writeXml (writer);
    writer.endElement();
}

xmlNode* ModMatrix::toXml() const
{
    return Persistence::treeOf (*this);
}

std::unique_ptr<ModMatrix> ModMatrix::fromXml (const xmlNode* element)
{
    using namespace Persistence;
    if (! isElementNamed (element, "modmatrix"))
        return nullptr;

    // Slots past the fifth are not read at all: the matrix has exactly five.
    auto matrix = std::make_unique<ModMatrix> (0);
    forEachChildElement (element, [&] (const xmlNode* child, std::string_view name)
    {
        if (name == "modslot" && matrix->slots.size() < slotCount)
            matrix->slots.push_back (ModSlot::fromXml (child));
    });

    while (matrix->slots.size() < slotCount)
        matrix->slots.push_back (std::make_unique<ModSlot>());
    matrix->adoptSlots();
    return matrix;
}

} // namespace SamplerEngine
