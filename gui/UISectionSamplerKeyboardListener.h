#pragma once

#include <cstddef>

namespace SamplerEngine
{
class Zone;
}

namespace SamplerGUI
{

class UISectionSamplerKeyboard;

/** What the editor's sampler keyboard tells its owner (the processor). */
class UISectionSamplerKeyboardListener
{
public:
    /** The user deleted the zone: remove it from that part and delete it. */
    virtual void zoneDeleted (std::size_t partIndex, SamplerEngine::Zone* zone) = 0;
    /** The effective selection, or the ranges of selected zones, changed. */
    virtual void zoneSelectionChanged (UISectionSamplerKeyboard* keyboard) = 0;

protected:
    ~UISectionSamplerKeyboardListener() = default;
};

} // namespace SamplerGUI
