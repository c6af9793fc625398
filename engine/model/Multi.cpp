#include "engine/model/Multi.h"

#include "engine/core/EngineOwner.h"
#include "engine/core/EngineLock.h"
#include "engine/core/RenderWorkers.h"
#include "engine/model/ParallelRender.h"
#include "engine/model/Part.h"
#include "engine/voice/Voice.h"
#include "engine/zone/Zone.h"

#include <algorithm>
#include <array>

namespace SamplerEngine
{

Multi::Multi (EngineOwner* newOwner) : owner (newOwner)
{
    parts.reserve (partCount);
    for (std::size_t i = 0; i < partCount; ++i)
        parts.push_back (std::make_unique<Part> (i, this));
}

Multi::~Multi()
{
    parts.clear();
}

EngineLock* Multi::getEngineLock() const noexcept
{
    return owner != nullptr ? &owner->getEngineLock() : nullptr;
}

Part* Multi::getPart (std::size_t index) const noexcept
{
    return index < parts.size() ? parts[index].get() : nullptr;
}

std::unique_ptr<Part> Multi::setPart (std::size_t index, std::unique_ptr<Part> part)
{
    if (index >= partCount || part == nullptr)
        return part;

    part->clearVoices();   // voices from another pool never enter this one
    part->reserveVoices (std::max (reservedVoices, voicePool.getNumVoices()));
    part->setIndex (index);
    part->setMulti (this);

    std::unique_ptr<Part> old;
    {
        EngineLock::EditScope scope (getEngineLock());
        old = std::move (parts[index]);
        parts[index] = std::move (part);
        old->clearVoices();   // back to the pool while the audio thread is kept out
        old->setMulti (nullptr);
    }
    old.reset();   // the old part, its zones and waves are freed here, outside the lock
    if (owner != nullptr)
        topUpVoices();   // a multi being read gets its voices when it is installed
    return nullptr;
}

bool Multi::render (BusTable& buses, double sampleRate, double tempo, RenderWorkers* workers,
                    const RenderWorkers::Budget* budget) noexcept
{
    bool someEnded = false;
    if (workers != nullptr && ! workers->isIdle())
        return false;   // a late worker still holds voices of the last block: nothing renders until it is done
    if (workers != nullptr && parallel != nullptr
        && parallel->render (parts, voicePool, buses, sampleRate, tempo, *workers, budget, someEnded))
        return someEnded;

    for (auto& part : parts)
        someEnded = part->render (buses, sampleRate, tempo) || someEnded;
    return someEnded;
}

void Multi::noteOn (std::size_t partIndex, std::int32_t note, std::int32_t velocity)
{
    if (auto* part = getPart (partIndex))
        part->noteOn (note, velocity);
}

void Multi::noteOff (std::size_t partIndex, std::int32_t note)
{
    if (auto* part = getPart (partIndex))
        part->noteOff (note);
}

void Multi::setPitchBend (std::size_t partIndex, double value) noexcept
{
    if (auto* part = getPart (partIndex))
        part->setPitchBend (value);
}

void Multi::setController (std::size_t partIndex, std::int32_t number, double value)
{
    if (auto* part = getPart (partIndex))
        part->setController (number, value);
}

void Multi::topUpVoices()
{
    // Everything is made while only the edit mutex is held (no block waits
    // for that); the render lock is then taken for a splice and a few swaps.
    VoicePool::Batch batch;
    std::array<std::vector<Voice*>, partCount> rooms;
    std::unique_ptr<ParallelRender> grownParallel;
    {
        EngineLock::ReadScope scope (getEngineLock());
        std::size_t zones = 0;
        for (const auto& part : parts)
            zones += part->getZones().size();

        // Room for the voices playing now and one more note on every zone.
        const auto have = voicePool.getNumVoices();
        const auto playing = have - std::min (have, voicePool.getNumIdle());
        const auto wanted = std::max (have, playing + reservedVoices + zones);
        if (wanted == have)
            return;
        batch = voicePool.makeBatch (wanted - have);
        for (auto& room : rooms)
            room = Part::makeVoiceRoom (wanted);
        if (parallel != nullptr)
            grownParallel = std::make_unique<ParallelRender> (wanted);
    }

    EngineLock::EditScope scope (getEngineLock());
    voicePool.adopt (std::move (batch));
    for (std::size_t index = 0; index < parts.size(); ++index)
        parts[index]->takeVoiceRoom (rooms[index]);
    if (grownParallel != nullptr)
    {
        grownParallel->takeSettingsOf (*parallel);
        parallel.swap (grownParallel);
    }
}   // the parts' old voice maps (and the old parallel room) are freed here, after the lock

void Multi::prepareThreads (std::size_t threads)
{
    preparedThreads = std::max<std::size_t> (threads, 1);
    if (preparedThreads == 1)
    {
        parallel.reset();
        return;
    }
    voicePool.reserveScratchThreads (preparedThreads);
    const auto room = std::max (reservedVoices, voicePool.getNumVoices());
    if (parallel == nullptr || parallel->getVoiceRoom() < room)
    {
        auto grown = std::make_unique<ParallelRender> (room);
        if (parallel != nullptr)
            grown->takeSettingsOf (*parallel);
        parallel = std::move (grown);
    }
}

void Multi::prepare (std::size_t voices, std::size_t blockSize)
{
    reservedVoices = std::max (reservedVoices, voices);
    voicePool.reserve (voices, blockSize);
    for (auto& part : parts)
        part->reserveVoices (voices);
    if (preparedThreads > 1)
        prepareThreads (preparedThreads);   // room for the voices made now
}

} // namespace SamplerEngine

//==============================================================================
// Document form.

#include "persistence/TreeElementWriter.h"
#include "persistence/RecordXml.h"

namespace SamplerEngine
{

std::unique_ptr<Multi> Multi::snapshot() const
{
    auto copy = std::make_unique<Multi>();
    for (std::size_t i = 0; i < parts.size() && i < copy->parts.size(); ++i)
    {
        // Straight into the slot: setPart would lock and make voices.
        copy->parts[i] = parts[i]->snapshot();
        copy->parts[i]->setMulti (copy.get());
    }
    return copy;
}

void Multi::writeXml (Persistence::ElementWriter& writer) const
{
    writer.startElement ("zentraphine");
    writer.startElement ("parts");
    for (const auto& part : parts)
        part->writeXml (writer);
    writer.endElement();
    writer.endElement();
}

xmlNode* Multi::toXml() const
{
    return Persistence::treeOf (*this);
}

std::unique_ptr<Multi> Multi::fromXml (const xmlNode* element)
{
    return fromXml (element, [] (const xmlNode* sample) { return Zone::fromXml (sample); });
}

std::unique_ptr<Multi> Multi::fromXml (const xmlNode* element, const Part::ZoneReader& readZone)
{
    using namespace Persistence;
    if (! isElementNamed (element, "zentraphine"))
        return nullptr;

    auto multi = std::make_unique<Multi>();
    forEachChildElement (element, [&] (const xmlNode* partList, std::string_view name)
    {
        if (name != "parts")
            return;
        forEachChildElement (partList, [&] (const xmlNode* partElement, std::string_view partName)
        {
            if (partName != "part")
                return;
            // A part numbered past the sixteen slots is discarded (setPart hands it back).
            if (auto part = Part::fromXml (partElement, readZone); part != nullptr)
            {
                const auto slot = static_cast<std::size_t> (part->getIndex());
                multi->setPart (slot, std::move (part));
            }
        });
    });
    return multi;
}

} // namespace SamplerEngine
