#include "engine/shaping/FilterSettings.h"
#include "engine/instrument/Instrument.h"
#include "engine/zone/ModTypes.h"
#include "engine/model/Multi.h"
#include "engine/model/Part.h"
#include "engine/voice/Voice.h"
#include "engine/zone/Zone.h"
#include "support/AllocationProbe.h"
#include "support/SineZones.h"
#include "support/TestZones.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <future>
#include <thread>

using namespace SamplerEngine;

namespace
{
    struct Block
    {
        std::vector<float> left, right;
        BusTable table;

        explicit Block (std::size_t samples = 128)
        {
            left.assign (samples, 0.0f);
            right.assign (samples, 0.0f);
            table.resize (8);
            table[0].active = true;
            table[0].numSamples = static_cast<std::int64_t> (samples);
            table[0].channels = { left.data(), right.data() };
        }
    };

    Part& addLoopZone (Instrument& instrument, std::size_t partIndex, int lowKey = 0, int highKey = 127)
    {
        auto& part = *instrument.getMulti().getPart (partIndex);
        auto zone = SineZones::makeZone ("loop", lowKey, highKey);
        zone->getAEG()->setRelease (1.0);   // released voices keep sounding for 10 s
        part.addZone (std::move (zone));
        return part;
    }

    std::size_t openGates (const Part& part)
    {
        std::size_t open = 0;
        for (const auto* voice : part.getVoices())
            open += voice->isGateOpen() ? 1 : 0;
        return open;
    }
}

namespace
{
    /** A host event of a timed render: in block `block`, at sample `offset` of it. */
    struct TimedEvent
    {
        enum Kind { NoteOn, NoteOff, Bend, Wheel } kind;
        int block;
        std::uint32_t offset;
        int note = 60;
        double value = 0.0;
    };

    /** A low-passed looped sine whose cutoff follows the mod wheel: its sound
        depends on the pitch step and the filter coefficients, both fixed per block. */
    void addFilteredZone (Multi& multi)
    {
        auto zone = SineZones::makeZone ("timed", 0, 127);
        zone->getAEG()->setRelease (0.05);
        zone->getFilter()->setType (FilterType::LowPass);
        zone->getFilter()->setCutoff (0.2);
        zone->setPitchBendRange (7.0f);
        TestSupport::routeSlot (*zone, 0, ModSource::ModWheel, ModDestination::FilterCutoff, 2.0);
        multi.getPart (0)->addZone (std::move (zone));
    }

    /** Hands the event to the instrument's queue (at its offset) or, without
        one, straight to the multi. */
    void deliver (const TimedEvent& event, Instrument* instrument, Multi& multi)
    {
        switch (event.kind)
        {
            case TimedEvent::NoteOn:
                instrument != nullptr ? instrument->queueHostNoteOn (0, event.note, 100, event.offset) : multi.noteOn (0, event.note, 100);
                break;
            case TimedEvent::NoteOff:
                instrument != nullptr ? instrument->queueHostNoteOff (0, event.note, event.offset) : multi.noteOff (0, event.note);
                break;
            case TimedEvent::Bend:
                instrument != nullptr ? instrument->queueHostPitchBend (0, event.value, event.offset) : multi.setPitchBend (0, event.value);
                break;
            case TimedEvent::Wheel:
                instrument != nullptr ? instrument->queueHostController (0, 1, event.value, event.offset) : multi.setController (0, 1, event.value);
                break;
        }
    }

    /** Part 0's left output over blocks of the given sizes. */
    std::vector<float> renderTimed (const std::vector<int>& blockSizes, const std::vector<TimedEvent>& events)
    {
        Instrument instrument;
        instrument.prepare (48000.0, 2048);
        addFilteredZone (instrument.getMulti());

        std::size_t total = 0;
        for (const int size : blockSizes)
            total += static_cast<std::size_t> (size);
        std::vector<float> left (total, 0.0f), right (total, 0.0f);
        BusTable table (8);

        std::size_t position = 0;
        for (std::size_t block = 0; block < blockSizes.size(); ++block)
        {
            instrument.beginBlock();
            for (const auto& event : events)
                if (event.block == static_cast<int> (block))
                    deliver (event, &instrument, instrument.getMulti());
            table[0].active = true;
            table[0].numSamples = blockSizes[block];
            table[0].channels = { left.data() + position, right.data() + position };
            instrument.renderBlock (table, 120.0);
            position += static_cast<std::size_t> (blockSizes[block]);
        }
        return left;
    }

    /** The same, driven the way blocks were always played: every event of a
        block applied to the multi first, then the block rendered whole. */
    std::vector<float> renderWholeBlocks (int blockSize, int numBlocks, const std::vector<TimedEvent>& events)
    {
        Multi multi;
        multi.prepare (Instrument::minimumVoices, static_cast<std::size_t> (blockSize));
        addFilteredZone (multi);
        std::vector<float> left (static_cast<std::size_t> (blockSize * numBlocks), 0.0f), right (left.size(), 0.0f);
        BusTable table (8);

        for (int block = 0; block < numBlocks; ++block)
        {
            for (const auto& event : events)
                if (event.block == block)
                    deliver (event, nullptr, multi);
            const auto start = static_cast<std::size_t> (block * blockSize);
            table[0].active = true;
            table[0].numSamples = blockSize;
            table[0].channels = { left.data() + start, right.data() + start };
            multi.render (table, 48000.0, 120.0);
        }
        return left;
    }

    /** Events of one timed render, the first note-on at `noteOnOffset` of block 0. */
    std::vector<TimedEvent> timedEvents (std::uint32_t noteOnOffset)
    {
        return {
            { TimedEvent::NoteOn, 0, noteOnOffset },
            { TimedEvent::Bend, 1, 50, 60, 0.5 },
            { TimedEvent::Wheel, 1, 50, 60, 0.75 },
            { TimedEvent::NoteOn, 1, 51, 67 },
            { TimedEvent::NoteOff, 2, 17 },
            { TimedEvent::NoteOff, 3, 0, 67 },
        };
    }
}

TEST (Instrument, EventsActAtTheirSampleOfTheBlock)
{
    // A note at sample 300 of a block plays, sample for sample, what the same
    // events play when that note comes at the start of a block 300 samples
    // later: the blocks around the later events end at the same samples.
    constexpr std::uint32_t shift = 300;
    for (const int blockSize : { 301, 512, 1000, 1024, 2048 })
    {
        SCOPED_TRACE ("block size " + std::to_string (blockSize));
        const auto late = renderTimed ({ blockSize, blockSize, blockSize, blockSize, blockSize }, timedEvents (shift));
        const auto shifted = renderTimed ({ blockSize - static_cast<int> (shift), blockSize, blockSize, blockSize, blockSize },
                                          timedEvents (0));

        for (std::size_t i = 0; i < shift; ++i)
            ASSERT_EQ (late[i], 0.0f) << "sample " << i;
        ASSERT_EQ (late.size(), shifted.size() + shift);
        float peak = 0.0f;
        for (std::size_t i = 0; i < shifted.size(); ++i)
        {
            ASSERT_EQ (late[i + shift], shifted[i]) << "sample " << i + shift;
            peak = std::max (peak, std::abs (shifted[i]));
        }
        EXPECT_GT (peak, 0.01f);
    }
}

TEST (Instrument, EventsAtBlockStartsPlayAsBlocksRenderedWhole)
{
    // Every event at offset 0: the instrument renders exactly what applying a
    // block's events and then rendering it whole gives, for any block size.
    std::vector<TimedEvent> events = timedEvents (0);
    for (auto& event : events)
        event.offset = 0;
    for (const int blockSize : { 64, 300, 512 })
    {
        SCOPED_TRACE ("block size " + std::to_string (blockSize));
        const auto pieces = renderTimed (std::vector<int> (5, blockSize), events);
        const auto whole = renderWholeBlocks (blockSize, 5, events);
        ASSERT_EQ (pieces, whole);
    }
}

TEST (Instrument, HostEventsApplyAtTheNextRenderInOrder)
{
    Instrument instrument;
    instrument.prepare (48000.0, 128);
    auto& part = addLoopZone (instrument, 3);
    Block block;

    instrument.queueHostPitchBend (3, -1.0);
    instrument.queueHostController (3, 1, 1.0);
    instrument.queueHostNoteOn (3, 60, 100);
    instrument.queueHostNoteOn (3, 62, 100);
    instrument.queueHostNoteOn (16, 60, 100);   // no such part: ignored
    EXPECT_EQ (part.getNumVoices(), 0u);        // nothing before the block

    instrument.renderBlock (block.table, 120.0);
    EXPECT_EQ (part.getPitchBend(), -1.0);
    EXPECT_EQ (part.getModWheel(), 1.0);
    ASSERT_EQ (part.getNumVoices(), 2u);
    EXPECT_EQ (openGates (part), 2u);

    instrument.queueHostNoteOff (3, 60);
    instrument.renderBlock (block.table, 120.0);
    ASSERT_EQ (part.getNumVoices(), 2u);
    EXPECT_EQ (openGates (part), 1u);   // 60 released, 62 held
}

TEST (Instrument, BusyEngineKeepsEveryEventForTheNextBlock)
{
    Instrument instrument;
    instrument.prepare (48000.0, 128);
    auto& part = addLoopZone (instrument, 0);
    Block block;

    instrument.queueHostNoteOn (0, 60, 100);
    instrument.renderBlock (block.table, 120.0);
    ASSERT_EQ (openGates (part), 1u);

    // A structural change holds the engine while the next block arrives.
    {
        std::promise<void> locked, release;
        std::thread editor ([&] {
            EngineLock::EditScope scope (&instrument.getEngineLock());
            locked.set_value();
            release.get_future().wait();
        });
        locked.get_future().wait();
        instrument.queueHostNoteOff (0, 60);
        instrument.queueUserNoteOn (0, 64, 90);
        const auto busyBefore = instrument.getBusyBlocks();
        instrument.renderBlock (block.table, 120.0);
        EXPECT_EQ (instrument.getBusyBlocks(), busyBefore + 1);
        release.set_value();
        editor.join();
    }

    instrument.renderBlock (block.table, 120.0);
    EXPECT_EQ (part.getNumVoices(), 2u);
    EXPECT_EQ (openGates (part), 1u);   // 60 released late but not lost; 64 started
}

TEST (Instrument, AnEventIsAppliedAtMostOnceWhenABlockRunsOutOfMemory)
{
    Instrument instrument;
    instrument.prepare (48000.0, 128);
    auto& part = addLoopZone (instrument, 0);
    Block block;

    instrument.queueHostNoteOn (0, 60, 100);
    instrument.queueHostController (0, 1000, 0.5);   // numbers past 127 live in a map: this one allocates
    instrument.queueHostNoteOn (0, 62, 100);
    {
        const AllocationProbe::Failing failing (0);
        instrument.renderBlock (block.table, 120.0);
    }
    instrument.renderBlock (block.table, 120.0);

    // 60 started once, the controller that failed is not tried again, 62 followed.
    ASSERT_EQ (part.getNumVoices(), 2u);
    EXPECT_EQ (part.getVoices()[0]->getNote(), 60);
    EXPECT_EQ (part.getVoices()[1]->getNote(), 62);
}

TEST (Instrument, SamplesThatOverflowAFloatLeaveTheBlockAsSilence)
{
    // Largest gain and sustain through a resonant filter: the voice's samples
    // pass the float's range, and the block writes them as silence.
    const auto configure = [] (Zone& zone)
    {
        zone.setGain (3.4e38f);
        zone.getAEG()->setSustain (3.0e38);
        zone.getFilter()->setType (FilterType::LowPass);
        zone.getFilter()->setCutoff (440.0 / 15999.0);   // the sine sits at the resonance
        zone.getFilter()->setResonance (1.0);
    };

    auto alone = SineZones::makeZone ("loud", 0, 127);
    configure (*alone);
    Voice voice (nullptr, alone.get(), 0, 127);   // the root key: the sine at 440 Hz
    Block direct (4096);
    voice.render (direct.left.data(), direct.right.data(), direct.left.size(), 48000.0, 120.0);
    ASSERT_TRUE (std::any_of (direct.left.begin(), direct.left.end(), [] (float s) { return ! std::isfinite (s); }));

    Instrument instrument;
    instrument.prepare (48000.0, 4096);
    auto& part = addLoopZone (instrument, 0);
    configure (*part.getZones().front());
    Block block (4096);
    instrument.queueHostNoteOn (0, 0, 127);
    instrument.renderBlock (block.table, 120.0);
    ASSERT_EQ (part.getNumVoices(), 1u);
    EXPECT_TRUE (std::all_of (block.left.begin(), block.left.end(), [] (float s) { return std::isfinite (s); }));
    EXPECT_TRUE (std::all_of (block.right.begin(), block.right.end(), [] (float s) { return std::isfinite (s); }));
    EXPECT_TRUE (std::any_of (block.left.begin(), block.left.end(), [] (float s) { return s != 0.0f; }));
    // The finite samples beyond the ceiling leave at it.
    const auto withinCeiling = [] (float s) { return std::abs (s) <= Instrument::outputCeiling; };
    EXPECT_TRUE (std::all_of (block.left.begin(), block.left.end(), withinCeiling));
    EXPECT_TRUE (std::all_of (block.right.begin(), block.right.end(), withinCeiling));
    EXPECT_TRUE (std::any_of (block.left.begin(), block.left.end(), [] (float s) { return std::abs (s) == Instrument::outputCeiling; }));
}

TEST (Instrument, NotesOnThousandsOfZonesAllocateNothingOnTheAudioThread)
{
    constexpr std::size_t zones = 1500;
    for (const bool oneStep : { false, true })   // zone by zone, or as one drop adds them
    {
        SCOPED_TRACE (oneStep ? "addZones" : "addZone");
        Instrument instrument;
        instrument.prepare (48000.0, 128);
        auto& part = *instrument.getMulti().getPart (3);
        std::vector<std::unique_ptr<Zone>> batch;
        for (std::size_t i = 0; i < zones; ++i)
        {
            auto zone = SineZones::makeZone ("z", 0, 127);
            if (i % 2 == 0)   // zones with more LFOs than voices play: nothing more to make for them
                for (int extra = 0; extra < 5; ++extra)
                    zone->getLfoList().push_back (std::make_unique<LfoSettings>());
            if (oneStep)
                batch.push_back (std::move (zone));
            else
                part.addZone (std::move (zone));
        }
        if (oneStep)
            part.addZones (std::move (batch));
        EXPECT_GE (instrument.getMulti().getVoicePool().getNumVoices(), Instrument::minimumVoices + zones);

        Block block;
        const auto playNote = [&] (int note)
        {
            const AllocationProbe::Counting counting;
            instrument.queueHostNoteOn (3, note, 100);
            instrument.renderBlock (block.table, 120.0);
            instrument.renderBlock (block.table, 120.0);
            return counting.count();
        };

        EXPECT_EQ (playNote (60), 0);
        EXPECT_EQ (part.getNumVoices(), zones);

        // The upkeep, off the audio thread, makes the next note's voices.
        instrument.maintainVoices();
        EXPECT_GE (instrument.getMulti().getVoicePool().getNumIdle(), zones);
        EXPECT_EQ (playNote (64), 0);
        EXPECT_EQ (part.getNumVoices(), 2 * zones);
    }
}

TEST (Instrument, FullEventBufferStillDeliversNoteOffs)
{
    Instrument instrument;
    instrument.prepare (48000.0, 128);
    auto& part = addLoopZone (instrument, 0, 60, 60);
    Block block;

    instrument.queueHostNoteOn (0, 60, 100);
    instrument.renderBlock (block.table, 120.0);
    for (std::size_t i = 0; i < EventBuffer::defaultCapacity; ++i)
        instrument.queueHostController (0, 7, 0.5);
    instrument.queueHostNoteOff (0, 60);          // beyond capacity
    instrument.queueHostPitchBend (0, 0.25);      // beyond capacity: latest value kept

    instrument.renderBlock (block.table, 120.0);
    ASSERT_EQ (part.getNumVoices(), 1u);
    EXPECT_EQ (openGates (part), 0u);
    EXPECT_EQ (part.getPitchBend(), 0.25);
}

TEST (Instrument, SetMultiLinksTheNewMultiAndIgnoresNull)
{
    Instrument instrument;
    auto fresh = std::make_unique<Multi>();
    auto* raw = fresh.get();
    instrument.setMulti (std::move (fresh));
    EXPECT_EQ (&instrument.getMulti(), raw);
    EXPECT_EQ (raw->getOwner(), &instrument);
    EXPECT_EQ (raw->getEngineLock(), &instrument.getEngineLock());

    instrument.setMulti (nullptr);
    EXPECT_EQ (&instrument.getMulti(), raw);
}

TEST (Instrument, SoloRestrictsNoteOnsOnlyWhileAnEditorExists)
{
    Instrument instrument;
    instrument.prepare (48000.0, 128);
    auto& part = *instrument.getMulti().getPart (0);
    part.addZone (SineZones::makeZone ("a", 60, 60));
    part.addZone (SineZones::makeZone ("b", 60, 60));
    const Zone* second = part.getZones()[1].get();
    Block block;

    auto voicesFor60 = [&] {
        part.clearVoices();
        instrument.queueHostNoteOn (0, 60, 100);
        instrument.renderBlock (block.table, 120.0);
        return part.getNumVoices();
    };

    auto& solo = instrument.getSoloState();
    solo.setSolo (true);
    EXPECT_EQ (voicesFor60(), 2u);           // no editor: Solo does not apply

    solo.setEditorPresent (true);
    EXPECT_EQ (voicesFor60(), 0u);           // empty selection: nothing starts

    solo.setSelection ({ second }, &instrument.getEngineLock());
    EXPECT_EQ (voicesFor60(), 1u);
    EXPECT_EQ (part.getVoices()[0]->getZone(), second);

    solo.setSolo (false);
    EXPECT_EQ (voicesFor60(), 2u);
}

TEST (Instrument, EventsOfAnEmptyBlockActAfterIt)
{
    // An empty block has no sample for an event to act at: its events take
    // effect after it, so the next block plays as if they had come with it.
    const auto render = [] (bool emptyBlockFirst)
    {
        Instrument instrument;
        instrument.prepare (48000.0, 128);
        addLoopZone (instrument, 0);
        instrument.queueHostNoteOn (0, 60, 100);
        if (emptyBlockFirst)
        {
            Block empty (0);
            instrument.renderBlock (empty.table, 120.0);
        }
        Block block (300);
        instrument.renderBlock (block.table, 120.0);
        return block.left;
    };
    EXPECT_EQ (render (true), render (false));
}
