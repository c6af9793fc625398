#pragma once

#include "engine/zone/ModTypes.h"
#include "engine/core/Relaxed.h"
#include "persistence/XmlFwd.h"

#include <memory>

namespace SamplerEngine
{

/** One routing of the modulation matrix: (mod * src * amt) shaped by mathfunc,
    added to dest. The editor writes the fields on the message thread while the
    audio thread evaluates them, so each is a relaxed atomic. */
class ModSlot
{
public:
    // CT: slots are made with their matrix.
    ModSlot() noexcept = default;
    ModSlot (const ModSlot&) noexcept = default;
    ModSlot& operator= (const ModSlot&) noexcept = default;

    // Settings. Getters RT, CT; setters CT.
    bool isEnabled() const noexcept { return enabled; }
    void setEnabled (bool v) noexcept { enabled = v; }
    ModSource getSource() const noexcept { return src; }
    void setSource (ModSource v) noexcept { src = v; }
    ModSource getModificator() const noexcept { return mod; }
    void setModificator (ModSource v) noexcept { mod = v; }
    ModDestination getDestination() const noexcept { return dest; }
    void setDestination (ModDestination v) noexcept { dest = v; }
    ModMathFunction getMathFunction() const noexcept { return mathfunc; }
    void setMathFunction (ModMathFunction v) noexcept { mathfunc = v; }
    double getAmount() const noexcept { return amt; }
    void setAmount (double v) noexcept { amt = v; }

    /** CT: the `modslot` element. */
    void writeXml (Persistence::ElementWriter& writer) const;
    xmlNode* toXml() const;
    /** CT: a new slot from a `modslot` element. */
    static std::unique_ptr<ModSlot> fromXml (const xmlNode* element);

private:
    Relaxed<bool> enabled { false };
    Relaxed<ModSource> src { ModSource::None };
    Relaxed<ModSource> mod { ModSource::None };
    Relaxed<ModDestination> dest { ModDestination::None };
    Relaxed<ModMathFunction> mathfunc { ModMathFunction::Identity };
    Relaxed<double> amt { 0.0 };
};

} // namespace SamplerEngine
