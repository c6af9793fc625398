#pragma once

#include "engine/core/BusBuffer.h"
#include "engine/core/EngineConstants.h"
#include "engine/core/EngineOwner.h"
#include "engine/core/EngineLock.h"
#include "engine/instrument/EventBuffer.h"
#include "engine/instrument/SoloState.h"
#include "engine/instrument/UserEventQueue.h"

#include "engine/core/RenderWorkers.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

namespace Persistence
{
class XmlOutput;
}

namespace SamplerEngine
{

class Multi;
class Part;
class RenderWorkers;

/** Everything the plug-in shell needs from the engine, without JUCE: the
    multi, the lock that serialises structural changes with rendering, the
    event queues that carry notes to the block that owns the engine, and the
    Solo state the editor publishes.

    Events from the audio thread (host MIDI) and from the message thread (notes
    played on the editor's keyboard) are queued and applied at the start of the
    next block that holds the engine, in arrival order, so neither thread ever
    calls into the engine while the other holds it, and a block that could not
    take the engine keeps its events for the next one: nothing is lost. */
class Instrument : public EngineOwner
{
public:
    Instrument();
    ~Instrument();

    Instrument (const Instrument&) = delete;
    Instrument& operator= (const Instrument&) = delete;

    /** OFF: the sample rate, and room for voices in blocks of maxBlockSize. */
    void prepare (double sampleRate, int maxBlockSize);

    /** CT: the threads a block renders on, the audio thread included (1, the
        default, renders on the audio thread alone; at most
        RenderWorkers::maxThreads). The workers are made here, off the audio
        thread, and the multi's scratch with them; the output is the same bits
        for every count. Not while a block renders on this thread. */
    void setRenderThreads (std::size_t threads);
    std::size_t getRenderThreads() const noexcept { return renderThreads.load (std::memory_order_relaxed); }
    /** Any thread: whether blocks run against the clock (a live host). Then a
        block waits for a worker's task only until RenderWorkers::waitLimit of
        its own duration; a block that gives up on one leaves that task's
        voices unheard for the block, and the blocks after it stay silent
        (counted as busy, their events kept) until the worker is done. Off
        (the default: offline renders, the tool, tests) every block waits for
        all of its tasks, so the output never depends on timing. */
    void setBoundedWaits (bool bounded) noexcept { boundedWaits.store (bounded, std::memory_order_relaxed); }
    bool getBoundedWaits() const noexcept { return boundedWaits.load (std::memory_order_relaxed); }
    double getSampleRate() const noexcept { return sampleRate.load (std::memory_order_relaxed); }

    /** CT: the installed multi. Read it on the message thread; change its
        structure only through the engine's own operations (they lock). */
    Multi& getMulti() const noexcept { return *multi; }
    /** CT: installs a multi (linking it to this instrument) and deletes the old
        one, with its voices, outside the lock. A null multi is ignored. */
    void setMulti (std::unique_ptr<Multi> newMulti);
    /** CT: installs a part at the index of the current multi (see Multi::setPart). */
    void setPart (std::size_t index, std::unique_ptr<Part> part);

    /** Any thread: counts the replacements of the multi or of a whole part.
        Whoever keeps zone pointers across calls (the editor) compares it, under
        the edit lock, with the count it last saw before it uses them again. */
    std::uint64_t getStructureGeneration() const noexcept { return structureGeneration.load (std::memory_order_acquire); }

    /** RT, at the start of a block before its MIDI is decoded: takes the notes
        played on the message thread so far, so they keep their place before
        this block's host events. */
    void beginBlock() noexcept;

    // RT: host MIDI, decoded by the processor; part = channel - 1 (others ignored).
    // offset: the event's sample in the coming block, where it takes effect.
    void queueHostNoteOn (int part, int note, int velocity, std::uint32_t offset = 0) noexcept;
    void queueHostNoteOff (int part, int note, std::uint32_t offset = 0) noexcept;
    void queueHostPitchBend (int part, double value, std::uint32_t offset = 0) noexcept;
    void queueHostController (int part, int number, double value, std::uint32_t offset = 0) noexcept;

    // CT: notes played on the message thread.
    void queueUserNoteOn (int part, int note, int velocity);
    void queueUserNoteOff (int part, int note);

    /** RT: takes the engine (a bounded try, never a wait), applies the queued
        events and renders the multi into the bus table. Returns true when some
        voice started or ended (what the editor shows changed). When the engine
        is busy with a structural change the block stays silent and the events
        wait for the start of the next block.

        Each event takes effect at its offset: the block is rendered in pieces
        between the offsets, each piece a block of its own for the voices'
        per-block rules. Events at or past the block's end take effect after
        it; events arriving out of offset order keep their order (a late one
        takes effect where the one before it did). When every event is at
        offset 0 the block is rendered whole. */
    bool renderBlock (BusTable& buses, double tempo) noexcept;

    SoloState& getSoloState() noexcept { return soloState; }

    // EngineOwner
    EngineLock& getEngineLock() noexcept override { return engineLock; }
    bool isSoloActive() const noexcept override { return soloState.isActive(); }
    bool isZoneSelected (const Zone* zone) const noexcept override { return soloState.contains (zone); }

    /** Voices sounding after the last block that held the engine (any thread may ask). */
    std::size_t getActiveVoices() const noexcept { return activeVoices.load (std::memory_order_relaxed); }

    /** Blocks that found the engine busy since construction (for tests and diagnostics). */
    std::uint64_t getBusyBlocks() const noexcept { return busyBlocks.load (std::memory_order_relaxed); }

    static constexpr std::size_t minimumVoices = 256;
    /** The largest sample the instrument hands the host (+36 dBFS): a finite
        sample beyond it leaves the block at it, so sums downstream stay finite. */
    static constexpr float outputCeiling = 64.0f;

    /** CT: tops the voice pool up off the audio thread (Multi::topUpVoices)
        for the multi installed now: after a large chord, the next one finds
        its voices. Takes the engine's edit scope only when it adds voices. */
    void maintainVoices();

    /** CT: writes the installed multi's document (the saved state) into the
        output. The edit lock is held only while the multi's snapshot is taken
        (Multi::snapshot: the settings copied, the samples shared); the document
        is streamed after it is released, so the upkeep, the editor and edits
        wait for no more than the copy. False when memory runs out (the output
        then holds an incomplete document). */
    bool saveState (Persistence::XmlOutput& output);

private:
    static bool validPart (int part) noexcept { return part >= 0 && part < partCount; }
    bool tryTakeEngine() noexcept;
    bool renderPieces (BusTable& buses, double tempo);
    bool renderPiece (BusTable& buses, std::uint32_t start, std::uint32_t end, std::uint32_t length, double tempo);
    bool render (BusTable& buses, double tempo) noexcept;
    /** A worker still holds a task of an earlier block (the block gave up waiting for it). */
    bool workersBehind() const noexcept { return workers != nullptr && ! workers->isIdle(); }
    std::size_t countVoices() const noexcept;

    EngineLock engineLock;
    SoloState soloState;
    std::unique_ptr<Multi> multi;
    EventBuffer audioEvents;      // touched only by the audio thread
    UserEventQueue userEvents;
    std::atomic<double> sampleRate { 44100.0 };
    std::size_t blockSize = 512;
    std::atomic<std::uint64_t> busyBlocks { 0 };
    std::atomic<std::uint64_t> structureGeneration { 0 };
    std::atomic<std::size_t> activeVoices { 0 };
    std::atomic<std::size_t> renderThreads { 1 };
    std::atomic<bool> boundedWaits { false };
    const RenderWorkers::Budget* budget = nullptr;   // the block's, while it renders with bounded waits
    RenderWorkers::Budget blockBudget {};
    std::unique_ptr<RenderWorkers> workers;   // swapped under the edit scope; none for one thread

};

} // namespace SamplerEngine
