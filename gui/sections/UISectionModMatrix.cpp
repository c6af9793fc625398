#include "gui/sections/UISectionModMatrix.h"

#include "engine/zone/ModMatrix.h"
#include "engine/zone/Zone.h"

namespace SamplerGUI
{

UISectionModMatrix::UISectionModMatrix (UIPage& owner) : UISection (owner, "Modulation Matrix")
{
}

UISectionModMatrix::~UISectionModMatrix()
{
    rows.clear();   // the rows take their controls out of this section
}

void UISectionModMatrix::refresh()
{
    rows.clear();   // touches no slot: safe with a stale selection

    const auto access = getContext().access();
    auto* zone = access ? getRepresentativeZone() : nullptr;
    auto* matrix = zone != nullptr ? zone->getModMatrix() : nullptr;
    if (matrix == nullptr)
        return;
    for (std::size_t i = 0; i < matrix->getNumSlots(); ++i)
    {
        const int index = static_cast<int> (i);
        rows.push_back (std::make_unique<UIModSlot> (*this, *matrix->getSlot (i), index, rowX,
                                                     firstRowY + UIModSlot::rowHeight * index));
    }
}

} // namespace SamplerGUI
