#pragma once

#include "gui/framework/UISection.h"
#include "gui/sections/UIModSlot.h"

#include <memory>
#include <vector>

namespace SamplerGUI
{

/** "Modulation Matrix": the slots of the representative zone's matrix, one
    row each; edits go into that zone only. The rows are built afresh on every
    refresh and refer to the slots directly; the editor refreshes every section
    with an empty selection before any zone is freed, so no row outlives its
    slot. */
class UISectionModMatrix : public UISection
{
public:
    static constexpr int firstRowY = 28;
    static constexpr int rowX = 6;

    explicit UISectionModMatrix (UIPage& page);
    ~UISectionModMatrix() override;

    void refresh() override;

    const std::vector<std::unique_ptr<UIModSlot>>& getRows() const noexcept { return rows; }

private:
    std::vector<std::unique_ptr<UIModSlot>> rows;
};

} // namespace SamplerGUI
