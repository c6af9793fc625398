#pragma once

#include "editor/EditorFixture.h"
#include "engine/model/Part.h"
#include "engine/zone/Zone.h"
#include "gui/keyboard/UISectionSamplerKeyboard.h"
#include "gui/zones/UIPageZones.h"
#include "support/SineZones.h"

#include <algorithm>
#include <vector>

namespace TestSupport
{

/** The editor open over a part with zones, selected as the user selects them. */
class SectionFixture : public EditorFixture
{
protected:
    /** Appends looping sine zones over the whole keyboard to a part; returns
        them in address order, so the first is the sections' representative. */
    std::vector<SamplerEngine::Zone*> addZones (std::size_t count, std::size_t partIndex = 0)
    {
        std::vector<SamplerEngine::Zone*> zones;
        for (std::size_t i = 0; i < count; ++i)
        {
            auto zone = SineZones::makeZone ("zone", 0, 127);
            zones.push_back (zone.get());
            part (partIndex).addZone (std::move (zone));
        }
        std::sort (zones.begin(), zones.end());
        return zones;
    }

    /** "Sel. All": every zone of the current part, spread through the processor to every section. */
    void selectAll() { keyboard().selectZonesOfLayer (-1); }
};

} // namespace TestSupport
