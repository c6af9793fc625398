#pragma once

#include "engine/zone/ModTypes.h"
#include "engine/core/Relaxed.h"
#include "persistence/XmlFwd.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace SamplerEngine
{

/** One routing of the modulation matrix: (mod * src * amt) shaped by mathfunc,
    added to dest. The editor writes the fields on the message thread while the
    audio thread evaluates them, so each is a relaxed atomic. A slot in a
    matrix advances the matrix's change count after every edit (ModMatrix). */
class ModSlot
{
public:
    // CT: slots are made with their matrix. A copy belongs to no matrix
    // until one takes it; an assignment keeps the slot's own matrix and counts
    // as an edit of it.
    ModSlot() noexcept = default;
    ModSlot (const ModSlot& other) noexcept;
    ModSlot& operator= (const ModSlot& other) noexcept;

    // Settings. Getters RT, CT; setters CT.
    bool isEnabled() const noexcept { return enabled; }
    void setEnabled (bool v) noexcept;
    ModSource getSource() const noexcept { return src; }
    void setSource (ModSource v) noexcept;
    ModSource getModificator() const noexcept { return mod; }
    void setModificator (ModSource v) noexcept;
    ModDestination getDestination() const noexcept { return dest; }
    void setDestination (ModDestination v) noexcept;
    ModMathFunction getMathFunction() const noexcept { return mathfunc; }
    void setMathFunction (ModMathFunction v) noexcept;
    double getAmount() const noexcept { return amt; }
    void setAmount (double v) noexcept;

    /** CT: the `modslot` element. */
    void writeXml (Persistence::ElementWriter& writer) const;
    xmlNode* toXml() const;
    /** CT: a new slot from a `modslot` element. */
    static std::unique_ptr<ModSlot> fromXml (const xmlNode* element);

private:
    friend class ModMatrix;
    void noteChange() noexcept;

    std::atomic<std::uint64_t>* matrixChanges = nullptr;   // the change count of the matrix it is in
    Relaxed<bool> enabled { false };
    Relaxed<ModSource> src { ModSource::None };
    Relaxed<ModSource> mod { ModSource::None };
    Relaxed<ModDestination> dest { ModDestination::None };
    Relaxed<ModMathFunction> mathfunc { ModMathFunction::Identity };
    Relaxed<double> amt { 0.0 };
};

} // namespace SamplerEngine
