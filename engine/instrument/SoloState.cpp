#include "engine/instrument/SoloState.h"

#include "engine/core/EngineLock.h"

#include <algorithm>

namespace SamplerEngine
{

void SoloState::setSelection (std::vector<const Zone*> zones, EngineLock* lock)
{
    std::sort (zones.begin(), zones.end());
    zones.erase (std::unique (zones.begin(), zones.end()), zones.end());
    {
        EngineLock::EditScope scope (lock);
        selection.swap (zones);
    }
    // The previous selection is freed here, outside the lock.
}

bool SoloState::contains (const Zone* zone) const noexcept
{
    return std::binary_search (selection.begin(), selection.end(), zone);
}

} // namespace SamplerEngine
