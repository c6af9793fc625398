#include "engine/instrument/Instrument.h"

#include "engine/documents/DocumentWriter.h"
#include "engine/model/Multi.h"
#include "engine/model/Part.h"
#include "engine/core/RenderWorkers.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <new>

namespace SamplerEngine
{

namespace
{
    // A structural change holds the engine for a few microseconds (it swaps
    // pointers and lists only). The block tries for at most this long before
    // it gives up and stays silent, so edits practically never cost a block.
    // The bound is in time: a pause instruction lasts from a few to over a
    // hundred cycles depending on the processor.
    constexpr auto engineTryTime = std::chrono::microseconds (20);

    inline void cpuRelax() noexcept
    {
       #if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
       #endif
    }

    /** The multi's operation for one queued event. */
    void applyEvent (Multi& multi, const EngineEvent& event)
    {
        switch (event.type)
        {
            case EngineEvent::Type::NoteOn:     multi.noteOn (event.part, event.number, event.velocity); break;
            case EngineEvent::Type::NoteOff:    multi.noteOff (event.part, event.number); break;
            case EngineEvent::Type::PitchBend:  multi.setPitchBend (event.part, event.value); break;
            case EngineEvent::Type::Controller: multi.setController (event.part, event.number, event.value); break;
        }
    }

    /** The handler that hands the event buffer's events to the multi. */
    auto applyTo (Multi& multi) noexcept
    {
        return [&multi] (const EngineEvent& event) { applyEvent (multi, event); };
    }

    /** The last guard before the host: a sample that is not finite (from
        settings whose product overflows a float) is written as silence. Finite
        samples are left exactly as they are. */
    void boundOutputSamples (BusTable& buses) noexcept
    {
        for (auto& bus : buses)
        {
            if (! bus.active || bus.numSamples <= 0)
                continue;
            // The exponent bits all set: infinite or NaN, silenced; a finite
            // sample beyond the ceiling is held at it. Written as selects on
            // the bits and a clamp, so the loop runs in vectors.
            constexpr std::uint32_t exponentBits = 0x7f800000u;
            constexpr float ceiling = Instrument::outputCeiling;
            for (auto* channel : bus.channels)
                for (std::int64_t i = 0; i < bus.numSamples; ++i)
                    channel[i] = (std::bit_cast<std::uint32_t> (channel[i]) & exponentBits) == exponentBits
                                     ? 0.0f
                                     : std::clamp (channel[i], -ceiling, ceiling);
        }
    }

    EngineEvent makeEvent (EngineEvent::Type type, int part, int number, int velocity, double value,
                           std::uint32_t offset = 0) noexcept
    {
        return { type, static_cast<std::uint8_t> (part), number, velocity, value, offset };
    }

    /** The samples of the block the table holds: the length its active
        entries share, or 0 when none is active or their lengths differ (such
        a block is rendered whole, its events applied first). */
    std::uint32_t sharedBlockLength (const BusTable& buses) noexcept
    {
        std::int64_t length = -1;
        for (const auto& entry : buses)
        {
            if (! entry.active || entry.channels.size() != 2)
                continue;
            if (length >= 0 && entry.numSamples != length)
                return 0;
            length = entry.numSamples;
        }
        return length > 0 && length <= 0xffffffff ? static_cast<std::uint32_t> (length) : 0;
    }

    /** Points every usable entry at samples start … start + count - 1 of its block and back. */
    void moveBusWindow (BusTable& buses, std::int64_t by, std::int64_t count) noexcept
    {
        for (auto& entry : buses)
        {
            if (! entry.active || entry.channels.size() != 2)
                continue;
            entry.channels[0] += by;
            entry.channels[1] += by;
            entry.numSamples = count;
        }
    }
}

Instrument::Instrument() : multi (std::make_unique<Multi> (this))
{
    multi->prepare (minimumVoices, blockSize);
}

Instrument::~Instrument() = default;

void Instrument::maintainVoices()
{
    // The edit lock keeps the multi installed while its pool grows; it is the
    // lock every other structural change takes first, so no order can invert.
    const EngineLock::ReadScope scope (&engineLock);
    try
    {
        multi->topUpVoices();
    }
    catch (const std::bad_alloc&)
    {
        // No memory for more voices now: the audio thread still makes its own
        // when dry, and the next round tries again.
    }
}

bool Instrument::saveState (Persistence::XmlOutput& output)
{
    std::unique_ptr<Multi> snapshot;
    try
    {
        const EngineLock::ReadScope scope (&engineLock);
        snapshot = multi->snapshot();
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    // The lock is released: the document is written from the copy, and the
    // copy (with the last hold on the samples of a zone removed meanwhile) is
    // freed here, on this thread.
    return streamMultiDocument (*snapshot, output);
}

void Instrument::prepare (double newSampleRate, int maxBlockSize)
{
    sampleRate.store (newSampleRate, std::memory_order_relaxed);
    blockSize = static_cast<std::size_t> (std::max (maxBlockSize, 1));

    EngineLock::EditScope scope (&engineLock);
    multi->prepare (minimumVoices, blockSize);
}

void Instrument::setRenderThreads (std::size_t threads)
{
    const auto count = std::clamp<std::size_t> (threads, 1, RenderWorkers::maxThreads);
    std::unique_ptr<RenderWorkers> made;
    if (count > 1)
        made = std::make_unique<RenderWorkers> (count);   // the threads start here, outside the lock

    {
        EngineLock::EditScope scope (&engineLock);
        multi->prepareThreads (count);
        workers.swap (made);
        engineLock.setRenderWorkers (workers.get());
        renderThreads.store (count, std::memory_order_relaxed);
    }
    made.reset();   // the old workers are joined here, after the lock
}

void Instrument::setMulti (std::unique_ptr<Multi> newMulti)
{
    if (newMulti == nullptr)
        return;

    // Built and sized off the audio thread, before anyone renders it: a voice
    // for every zone is there before its first note.
    newMulti->prepare (minimumVoices, blockSize);
    newMulti->prepareThreads (getRenderThreads());
    newMulti->topUpVoices();
    newMulti->setOwner (this);
    std::vector<const Zone*> oldSelection;
    {
        EngineLock::EditScope scope (&engineLock);
        multi.swap (newMulti);
        // The published selection names zones of the old multi: a new zone at a
        // reused address must not count as selected.
        soloState.swapSelectionLocked (oldSelection);
        structureGeneration.fetch_add (1, std::memory_order_acq_rel);
    }
    newMulti.reset();   // the old multi, its voices, zones and waves: freed outside the lock
}

void Instrument::setPart (std::size_t index, std::unique_ptr<Part> part)
{
    if (part == nullptr || index >= partCount)
        return;

    // The edit lock is re-entrant: the generation changes while the same scope
    // that replaces the part is held, so no other thread sees one without the other.
    EngineLock::ReadScope scope (&engineLock);
    multi->setPart (index, std::move (part));
    structureGeneration.fetch_add (1, std::memory_order_acq_rel);
}

void Instrument::queueHostNoteOn (int part, int note, int velocity, std::uint32_t offset) noexcept
{
    if (validPart (part))
        audioEvents.push (makeEvent (EngineEvent::Type::NoteOn, part, note, velocity, 0.0, offset));
}

void Instrument::queueHostNoteOff (int part, int note, std::uint32_t offset) noexcept
{
    if (validPart (part))
        audioEvents.push (makeEvent (EngineEvent::Type::NoteOff, part, note, 0, 0.0, offset));
}

void Instrument::queueHostPitchBend (int part, double value, std::uint32_t offset) noexcept
{
    if (validPart (part))
        audioEvents.push (makeEvent (EngineEvent::Type::PitchBend, part, 0, 0, value, offset));
}

void Instrument::queueHostController (int part, int number, double value, std::uint32_t offset) noexcept
{
    if (validPart (part))
        audioEvents.push (makeEvent (EngineEvent::Type::Controller, part, number, 0, value, offset));
}

void Instrument::queueUserNoteOn (int part, int note, int velocity)
{
    if (validPart (part))
        userEvents.push (makeEvent (EngineEvent::Type::NoteOn, part, note, velocity, 0.0));
}

void Instrument::queueUserNoteOff (int part, int note)
{
    if (validPart (part))
        userEvents.push (makeEvent (EngineEvent::Type::NoteOff, part, note, 0, 0.0));
}

void Instrument::beginBlock() noexcept
{
    userEvents.drainInto (audioEvents);
}

bool Instrument::tryTakeEngine() noexcept
{
    if (engineLock.tryLockForRender())
        return true;

    const auto giveUp = std::chrono::steady_clock::now() + engineTryTime;
    do
    {
        for (int i = 0; i < 16; ++i)
            cpuRelax();
        if (engineLock.tryLockForRender())
            return true;
    }
    while (std::chrono::steady_clock::now() < giveUp);
    return false;
}

bool Instrument::renderPiece (BusTable& buses, std::uint32_t start, std::uint32_t end, std::uint32_t length, double tempo)
{
    moveBusWindow (buses, start, end - start);
    const bool someEnded = render (buses, tempo);
    moveBusWindow (buses, -static_cast<std::int64_t> (start), length);
    return someEnded;
}

bool Instrument::render (BusTable& buses, double tempo) noexcept
{
    return multi->render (buses, getSampleRate(), tempo, workers.get(), budget);
}

bool Instrument::renderPieces (BusTable& buses, double tempo)
{
    const std::uint32_t length = sharedBlockLength (buses);
    bool someEnded = false;
    if (length == 0)
    {
        // No sample for an event to act at: every one lies at or past the end,
        // so all of them take effect after the (empty) block.
        someEnded = render (buses, tempo);
        audioEvents.takeAll (applyTo (*multi));
        return someEnded;
    }

    std::uint32_t position = 0;
    for (;;)
    {
        audioEvents.takeDue (position, applyTo (*multi));
        std::uint32_t next = 0;
        if (! audioEvents.nextOffset (next) || next >= length)
            break;
        someEnded = renderPiece (buses, position, next, length, tempo) || someEnded;
        position = next;
        if (workersBehind())
        {
            // A worker is late with this piece's voices: the rest of the block
            // stays silent and its events play from the next block on.
            audioEvents.makeDueAtStart();
            return someEnded;
        }
    }

    if (position == 0)
    {
        // No event inside the block: rendered whole, the table untouched.
        someEnded = render (buses, tempo) || someEnded;
    }
    else
    {
        someEnded = renderPiece (buses, position, length, length, tempo) || someEnded;
    }

    audioEvents.takeAll (applyTo (*multi));   // events at or past the end (and any overflow): from the next block on
    return someEnded;
}

bool Instrument::renderBlock (BusTable& buses, double tempo) noexcept
{
    const auto started = RenderWorkers::Clock::now();
    if (! tryTakeEngine())
    {
        busyBlocks.fetch_add (1, std::memory_order_relaxed);
        audioEvents.makeDueAtStart();   // late now: they play from the next block's start
        return false;
    }
    if (workersBehind())
    {
        // A worker still renders voices of an earlier block (that block gave
        // up waiting for it): nothing may touch them, so this block is silent
        // as a busy one is.
        engineLock.unlockAfterRender();
        busyBlocks.fetch_add (1, std::memory_order_relaxed);
        audioEvents.makeDueAtStart();
        return false;
    }

    budget = nullptr;
    const auto samples = sharedBlockLength (buses);
    if (boundedWaits.load (std::memory_order_relaxed) && samples > 0 && getSampleRate() > 0.0)
    {
        blockBudget = { started, std::chrono::duration_cast<RenderWorkers::Clock::duration> (
                                     std::chrono::duration<double> (samples / getSampleRate())) };
        budget = &blockBudget;
    }

    bool changed = false;
    try
    {
        userEvents.drainInto (audioEvents);   // anything played since beginBlock
        const std::size_t before = countVoices();
        changed = renderPieces (buses, tempo);
        const std::size_t after = countVoices();
        changed = changed || after > before;   // note-ons started voices
        boundOutputSamples (buses);
        activeVoices.store (after, std::memory_order_relaxed);
    }
    catch (...)
    {
        // Only a failed allocation can get here (a dry voice pool under memory
        // exhaustion); the block is lost, the engine stays consistent.
        audioEvents.makeDueAtStart();
    }
    engineLock.unlockAfterRender();
    return changed;
}

std::size_t Instrument::countVoices() const noexcept
{
    std::size_t voices = 0;
    for (std::size_t index = 0; index < multi->getNumParts(); ++index)
        voices += multi->getPart (index)->getNumVoices();
    return voices;
}

} // namespace SamplerEngine
