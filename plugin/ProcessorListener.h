#pragma once

#include <memory>

namespace SamplerEngine
{
class Multi;
}

namespace SamplerGUI
{
class UISectionSamplerKeyboard;
}

/** What the processor tells its open editor. The editor implements it; the
    processor knows its editor only through this interface (and makes it in
    createEditor). Both calls come on the message thread. */
class ProcessorListener
{
public:
    /** A state restored on the message thread: the editor lets go of every
        zone it refers to, installs the multi (the old one is deleted) and
        records the structure it now sees. */
    virtual void installRestoredMulti (std::unique_ptr<SamplerEngine::Multi> multi) = 0;
    /** The sampler keyboard's effective selection, or the ranges of selected
        zones, changed: the editor spreads the selection to its sections. */
    virtual void selectionChanged (SamplerGUI::UISectionSamplerKeyboard& keyboard) = 0;

protected:
    ~ProcessorListener() = default;
};
