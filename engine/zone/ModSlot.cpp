#include "engine/zone/ModSlot.h"

#include "engine/zone/ModDestinationInfo.h"

#include <algorithm>

// ModSlot is a record of relaxed settings with inline accessors; its document
// form lives with the other readers and writers.

#include "persistence/TreeElementWriter.h"
#include "persistence/RecordXml.h"

namespace SamplerEngine
{

ModSlot::ModSlot (const ModSlot& other) noexcept
    : enabled (other.enabled), src (other.src), mod (other.mod), dest (other.dest),
      mathfunc (other.mathfunc), amt (other.amt)
{
}

ModSlot& ModSlot::operator= (const ModSlot& other) noexcept
{
    enabled = other.enabled;
    src = other.src;
    mod = other.mod;
    dest = other.dest;
    mathfunc = other.mathfunc;
    amt = other.amt;
    noteChange();
    return *this;
}

void ModSlot::setEnabled (bool v) noexcept
{
    enabled = v;
    noteChange();
}

void ModSlot::setSource (ModSource v) noexcept
{
    src = v;
    noteChange();
}

void ModSlot::setModificator (ModSource v) noexcept
{
    mod = v;
    noteChange();
}

void ModSlot::setDestination (ModDestination v) noexcept
{
    dest = v;
    noteChange();
}

void ModSlot::setMathFunction (ModMathFunction v) noexcept
{
    mathfunc = v;
    noteChange();
}

void ModSlot::setAmount (double v) noexcept
{
    amt = v;
    noteChange();
}

void ModSlot::noteChange() noexcept
{
    if (matrixChanges != nullptr)
        matrixChanges->fetch_add (1, std::memory_order_release);
}

void ModSlot::writeXml (Persistence::ElementWriter& writer) const
{
    using namespace Persistence;
    writer.startElement ("modslot");
    writer.addTextElement ("src", modSourceName (getSource()));
    writer.addTextElement ("mod", modSourceName (getModificator()));
    writer.addTextElement ("dest", modDestinationName (getDestination()));
    writer.addTextElement ("mathfunc", modMathFunctionName (getMathFunction()));
    writer.addTextElement ("amt", shortestReal (getAmount()));
    writer.addTextElement ("enabled", flagText (isEnabled()));
    writer.endElement();
}

xmlNode* ModSlot::toXml() const
{
    return Persistence::treeOf (*this);
}

std::unique_ptr<ModSlot> ModSlot::fromXml (const xmlNode* element)
{
    using namespace Persistence;
    if (! isElementNamed (element, "modslot"))
        return nullptr;

    auto slot = std::make_unique<ModSlot>();
    forEachChildElement (element, [&] (const xmlNode* child, std::string_view name)
    {
        if (name == "src")
            slot->setSource (enumFromLenientName (elementText (child), allModSources(), modSourceName, ModSource::None));
        else if (name == "mod")
            slot->setModificator (enumFromLenientName (elementText (child), allModSources(), modSourceName, ModSource::None));
        else if (name == "dest")
            slot->setDestination (enumFromLenientName (elementText (child), allModDestinations(), modDestinationName,
                                                       ModDestination::None));
        else if (name == "mathfunc")
            slot->setMathFunction (enumFromLenientName (elementText (child), allModMathFunctions(), modMathFunctionName,
                                                        ModMathFunction::Identity));
        else if (name == "amt")
            slot->setAmount (widenedFloatText (child));
        else if (name == "enabled")
            slot->setEnabled (parseLenientFlag (elementText (child)));
    });
    // An amount beyond what the editor can set reads as its bound; a slot
    // without a destination plays nothing and keeps whatever it holds.
    if (slot->getDestination() != ModDestination::None)
    {
        const auto& range = ModDestinationInfo::get (slot->getDestination());
        slot->setAmount (std::clamp (slot->getAmount(), range.minimum, range.maximum));
    }
    return slot;
}

} // namespace SamplerEngine
