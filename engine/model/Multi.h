#pragma once

#include "engine/core/BusBuffer.h"
#include "engine/core/EngineConstants.h"
#include "engine/core/RenderWorkers.h"
#include "engine/model/Part.h"
#include "engine/voice/VoicePool.h"
#include "persistence/XmlFwd.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace SamplerEngine
{

class EngineOwner;
class EngineLock;
class ParallelRender;
class Part;

/** The engine root: sixteen parts, index = MIDI channel - 1, and the pool of
    voice objects they play with.

    Thread contract: render and the per-channel forwarding are RT (the block
    holds the engine); setPart is CT and takes the edit scope itself. A multi
    read from a document has no owner until the instrument installs it. */
class Multi
{
public:
    explicit Multi (EngineOwner* owner = nullptr);
    ~Multi();

    Multi (const Multi&) = delete;
    Multi& operator= (const Multi&) = delete;

    EngineOwner* getOwner() const noexcept { return owner; }
    void setOwner (EngineOwner* newOwner) noexcept { owner = newOwner; }
    /** The owner's engine lock, or none for a multi that is not installed. */
    EngineLock* getEngineLock() const noexcept;

    Part* getPart (std::size_t index) const noexcept;
    std::size_t getNumParts() const noexcept { return parts.size(); }

    /** CT: installs the part at the index (sets its index, links it) and deletes
        the part that was there, with its zones and voices. For an index above 15
        nothing is stored and the part is handed back. */
    std::unique_ptr<Part> setPart (std::size_t index, std::unique_ptr<Part> part);

    /** RT: every part renders, in index order; true when some voice ended.
        With workers (and the multi prepared for their threads: prepareThreads)
        a block of enough voices renders on all of them (ParallelRender), bit
        for bit as on one thread. With a budget the block waits for a late
        worker only so long (ParallelRender); while the workers are not idle
        it renders nothing. */
    bool render (BusTable& buses, double sampleRate, double tempo, RenderWorkers* workers = nullptr,
                 const RenderWorkers::Budget* budget = nullptr) noexcept;

    /** CT, before the multi is installed (or under the edit scope): scratch
        and output room for rendering on this many threads; 1 renders on the
        calling thread only. */
    void prepareThreads (std::size_t threads);
    std::size_t getPreparedThreads() const noexcept { return preparedThreads; }
    /** The parallel render, once prepared for more than one thread (its thresholds, its count of blocks). */
    ParallelRender* getParallelRender() const noexcept { return parallel.get(); }

    // RT: per-channel forwarding; an index outside the parts does nothing.
    void noteOn (std::size_t partIndex, std::int32_t note, std::int32_t velocity);
    void noteOff (std::size_t partIndex, std::int32_t note);
    void setPitchBend (std::size_t partIndex, double value) noexcept;
    void setController (std::size_t partIndex, std::int32_t number, double value);

    /** CT, before the multi is installed (or under the edit scope): voice objects
        and voice-map room for this many voices, with scratch for blocks of blockSize. */
    void prepare (std::size_t voices, std::size_t blockSize);
    VoicePool& getVoicePool() noexcept { return voicePool; }

    /** CT (takes the engine's locks itself; not on the audio thread): grows the
        voice pool, off the audio thread, so that beside the voices playing now
        it holds the prepared number and one more for every zone (the next note,
        even on every zone at once, finds its voices idle). Every part's voice
        map gets room for the whole pool. Run when zones are added and by
        Instrument::maintainVoices, so a warm engine allocates nothing even
        for a note on every zone; only more voices than that between two runs
        are made on the audio thread. */
    void topUpVoices();

    /** CT, under the edit lock (EngineLock::ReadScope) for an installed multi:
        a multi nobody else sees, with every part's snapshot (Part::snapshot):
        the settings copied, the waves' samples shared, no voices. A state save
        takes it under the lock and writes it after; it allocates a few small
        records per zone and never copies samples. */
    std::unique_ptr<Multi> snapshot() const;

    /** Writes the `zentraphine` element, every part and zone in it. */
    void writeXml (Persistence::ElementWriter& writer) const;
    /** The `zentraphine` element. */
    xmlNode* toXml() const;
    /** None when the element is not `zentraphine`; throws Persistence::ParseError for a bad number. */
    static std::unique_ptr<Multi> fromXml (const xmlNode* element);
    /** The same, each zone given by readZone (Part::fromXml). */
    static std::unique_ptr<Multi> fromXml (const xmlNode* element, const Part::ZoneReader& readZone);

private:
    EngineOwner* owner;
    VoicePool voicePool;                       // declared first: outlives the parts' voices
    std::size_t reservedVoices = 0;
    std::size_t preparedThreads = 1;
    std::unique_ptr<ParallelRender> parallel;  // with preparedThreads > 1: room for the pool's voices
    std::vector<std::unique_ptr<Part>> parts;
};

} // namespace SamplerEngine
