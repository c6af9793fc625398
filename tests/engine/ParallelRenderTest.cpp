#include "engine/core/BaselineScope.h"
#include "engine/instrument/Instrument.h"
#include "engine/model/Multi.h"
#include "engine/model/ParallelRender.h"
#include "engine/model/Part.h"
#include "engine/shaping/EnvelopeSettings.h"
#include "engine/shaping/FilterSettings.h"
#include "engine/shaping/LfoSettings.h"
#include "engine/zone/ModTypes.h"
#include "engine/zone/Zone.h"
#include "support/AllocationProbe.h"
#include "support/SineZones.h"
#include "support/TestZones.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

using namespace SamplerEngine;

namespace
{
    constexpr std::size_t numBuses = 3;
    constexpr std::size_t songSamples = 9000;

    /** A zone of the rich multi; `kind` picks its wave, play mode, filter, LFOs and bus. */
    std::unique_ptr<Zone> makeRichZone (std::size_t kind, int lowKey, int highKey)
    {
        std::unique_ptr<Zone> zone;
        if (kind % 3 == 0)
        {
            zone = SineZones::makeZone ("loop", lowKey, highKey);   // stereo, looped
        }
        else
        {
            // Mono ramps that end inside blocks (one shot) or loop short spans.
            TestSupport::WaveSpec spec;
            spec.channels = 1;
            spec.frames = kind % 3 == 1 ? 700 + 97 * static_cast<std::uint32_t> (kind) : 3000;
            spec.looped = kind % 3 == 2;
            spec.loopStart = 100;
            spec.loopEnd = 900;
            zone = TestSupport::makeZone (spec, kind % 3 == 1 ? PlayMode::Standard : PlayMode::Loop, lowKey);
            zone->setMinNote (lowKey);
            zone->setMaxNote (highKey);
        }
        zone->setGain (0.05f);
        zone->setPan (kind % 4 == 0 ? 0.0f : 0.3f * static_cast<float> (kind % 5) - 0.6f);
        zone->setOutputBus (static_cast<std::int32_t> (kind % 4));   // bus 3 is not in the table: such voices end
        zone->setDetune (static_cast<float> (kind % 7) * 3.0f);
        zone->getAEG()->setRelease (0.02 * static_cast<double> (kind % 3));

        auto* filter = zone->getFilter();
        filter->setType (kind % 5 == 0 ? FilterType::HighPass : kind % 5 == 4 ? FilterType::None : FilterType::LowPass);
        filter->setCutoff (0.1 + 0.05 * static_cast<double> (kind % 6));
        filter->setResonance (0.3);

        // Random LFOs (their rand() draws are part of the sound) on a third of the zones.
        auto* first = zone->getLfo (0);
        first->setWaveform (kind % 3 == 1 ? LfoWaveform::Random : LfoWaveform::Sine);
        first->setFrequency (30.0 + static_cast<double> (kind));
        first->setRandomPhaseEnabled (kind % 2 == 0);
        TestSupport::routeSlot (*zone, 0, ModSource::LFO1, ModDestination::FilterCutoff, 0.5);
        TestSupport::routeSlot (*zone, 1, ModSource::LFO2, ModDestination::Pan, 0.4);
        TestSupport::routeSlot (*zone, 2, ModSource::RandomBipolar, ModDestination::Pitch, 0.05);
        zone->getLfo (1)->setWaveform (kind % 4 == 2 ? LfoWaveform::Random : LfoWaveform::Triangle);
        zone->getLfo (1)->setFrequency (11.0);
        return zone;
    }

    struct NoteEvent
    {
        std::uint32_t at;   // sample of the song
        int part, note, velocity;   // velocity 0: note-off; -1: the sustain pedal, note 1 down, 0 up
    };

    constexpr int floodPart = 12;

    /** Chords on twelve parts, struck and released at samples that fall inside
        blocks of every size; the pedal on two parts (some notes end under it);
        a flood of forty notes at one sample on a thirteenth part, most of whose
        voices end inside a block. */
    std::vector<NoteEvent> makeSong()
    {
        std::vector<NoteEvent> song;
        for (int part : { 2, 7 })
        {
            song.push_back ({ 1200u + static_cast<std::uint32_t> (part), part, 1, -1 });
            song.push_back ({ 5300u + static_cast<std::uint32_t> (part), part, 0, -1 });
        }
        for (int n = 0; n < 40; ++n)
        {
            song.push_back ({ 3001, floodPart, 30 + n, 60 + n });
            song.push_back ({ 3001u + 211u * static_cast<std::uint32_t> (n % 7), floodPart, 30 + n, 0 });
        }
        for (int part = 0; part < 12; ++part)
            for (int chord = 0; chord < 3; ++chord)
            {
                const auto start = static_cast<std::uint32_t> (37 * part + 2111 * chord + 5);
                for (int n = 0; n < 3; ++n)
                {
                    const int note = 48 + 5 * n + part;
                    song.push_back ({ start + static_cast<std::uint32_t> (3 * n), part, note, 100 - 10 * n });
                    song.push_back ({ start + 1500 + static_cast<std::uint32_t> (13 * n + part), part, note, 0 });
                }
            }
        std::stable_sort (song.begin(), song.end(), [] (const NoteEvent& a, const NoteEvent& b) { return a.at < b.at; });
        return song;
    }

    struct Rendered
    {
        std::vector<float> samples;   // bus by bus, left then right, the whole song
        std::uint64_t parallelBlocks = 0;
        std::size_t mostVoices = 0;
    };

    /** Edits made between blocks, at the first block starting at or after the
        sample: each changes what the voices read at their next block. */
    void editBetweenBlocks (Instrument& instrument, std::uint32_t blockStart, std::uint32_t blockSize)
    {
        const auto at = [&] (std::uint32_t sample) { return blockStart >= sample && blockStart < sample + blockSize; };
        auto& multi = instrument.getMulti();
        if (at (2500))
        {
            // Random LFOs on zones that had none, and one the other way: the
            // voices that draw change between blocks.
            for (std::size_t partIndex : { 0u, 4u, 9u })
                for (const auto& zone : multi.getPart (partIndex)->getZones())
                    zone->getLfo (0)->setWaveform (zone->getLfo (0)->getWaveform() == LfoWaveform::Random ? LfoWaveform::Triangle
                                                                                                     : LfoWaveform::Random);
        }
        if (at (4000))
        {
            // Centred and panned, filter on and off: voices whose channels match and those whose do not trade places.
            for (std::size_t partIndex : { 1u, 5u, 10u })
                for (const auto& zone : multi.getPart (partIndex)->getZones())
                {
                    zone->setPan (zone->getPan() == 0.0f ? 0.4f : 0.0f);
                    zone->getFilter()->setType (zone->getFilter()->getType() == FilterType::None ? FilterType::LowPass
                                                                                                  : FilterType::None);
                    zone->getFilter()->setCutoff (0.3);
                }
        }
    }

    /** The song through an instrument of `threads` render threads in blocks of `blockSize`. */
    Rendered renderSong (std::size_t threads, std::size_t blockSize, bool everyBlockParallel)
    {
        Instrument instrument;
        instrument.prepare (48000.0, static_cast<int> (blockSize));
        instrument.setRenderThreads (threads);
        if (everyBlockParallel && instrument.getMulti().getParallelRender() != nullptr)
            instrument.getMulti().getParallelRender()->setThresholds (1, 1);
        for (std::size_t partIndex = 0; partIndex < 12; ++partIndex)
        {
            std::vector<std::unique_ptr<Zone>> zones;
            for (std::size_t z = 0; z < 5; ++z)
                zones.push_back (makeRichZone (partIndex * 5 + z, 40, 80));
            instrument.getMulti().getPart (partIndex)->addZones (std::move (zones));
        }
        {
            // The flood's part: short one-shots on every key.
            std::vector<std::unique_ptr<Zone>> zones;
            for (std::size_t z = 0; z < 4; ++z)
                zones.push_back (makeRichZone (3 * z + 1, 0, 127));
            instrument.getMulti().getPart (floodPart)->addZones (std::move (zones));
        }

        const auto song = makeSong();
        TestSupport::Buses buses (numBuses, blockSize);
        Rendered rendered;
        std::vector<std::vector<float>> channels (2 * numBuses);
        std::size_t next = 0;
        std::srand (7);
        for (std::uint32_t start = 0; start < songSamples; start += static_cast<std::uint32_t> (blockSize))
        {
            for (auto& block : buses.blocks)
                block.clear();
            for (; next < song.size() && song[next].at < start + blockSize; ++next)
            {
                const auto& event = song[next];
                if (event.velocity < 0)
                    instrument.queueHostController (event.part, 64, event.note > 0 ? 1.0 : 0.0, event.at - start);
                else if (event.velocity > 0)
                    instrument.queueHostNoteOn (event.part, event.note, event.velocity, event.at - start);
                else
                    instrument.queueHostNoteOff (event.part, event.note, event.at - start);
            }
            editBetweenBlocks (instrument, start, static_cast<std::uint32_t> (blockSize));
            instrument.renderBlock (buses.table, 120.0);
            rendered.mostVoices = std::max (rendered.mostVoices, instrument.getActiveVoices());
            for (std::size_t b = 0; b < numBuses; ++b)
            {
                channels[2 * b].insert (channels[2 * b].end(), buses.blocks[b].left.begin(), buses.blocks[b].left.end());
                channels[2 * b + 1].insert (channels[2 * b + 1].end(), buses.blocks[b].right.begin(), buses.blocks[b].right.end());
            }
        }
        for (const auto& channel : channels)
            rendered.samples.insert (rendered.samples.end(), channel.begin(), channel.end());
        if (const auto* parallel = instrument.getMulti().getParallelRender())
            rendered.parallelBlocks = parallel->getParallelBlocks();
        return rendered;
    }

    std::size_t differingSamples (const std::vector<float>& a, const std::vector<float>& b)
    {
        std::size_t differing = 0;
        for (std::size_t i = 0; i < a.size(); ++i)
            differing += std::memcmp (&a[i], &b[i], sizeof (float)) != 0 ? 1 : 0;
        return differing;
    }
}

TEST (ParallelRender, EveryThreadCountGivesTheSingleThreadsBitsAtEveryBlockSize)
{
    for (const std::size_t blockSize : { 1u, 7u, 64u, 128u, 512u, 4096u })
    {
        const auto single = renderSong (1, blockSize, false);
        ASSERT_EQ (single.parallelBlocks, 0u);
        ASSERT_GT (single.mostVoices, 40u);   // busy enough to split, in several rounds at 4096
        std::size_t audible = 0;
        for (const float sample : single.samples)
            audible += sample != 0.0f ? 1 : 0;
        ASSERT_GT (audible, single.samples.size() / 4);

        // The split's sums on the AVX2 path and (at 3 threads) on the baseline one: the same bits.
        struct Split { std::size_t threads; bool baseline; };
        for (const auto [threads, baseline] : { Split { 2, false }, Split { 3, false }, Split { 3, true },
                                                Split { 4, false }, Split { 8, false } })
            for (const bool everyBlock : { false, true })   // the measured thresholds, and none
            {
                if (! everyBlock && blockSize < 128)
                    continue;   // below the thresholds: the same single-thread render
                SCOPED_TRACE (testing::Message() << "block " << blockSize << ", threads " << threads
                                                 << (everyBlock ? ", every block" : "") << (baseline ? ", baseline" : ""));
                std::optional<BaselineScope> baselineOnly;
                if (baseline)
                    baselineOnly.emplace();
                const auto split = renderSong (threads, blockSize, everyBlock);
                EXPECT_GT (split.parallelBlocks, 0u);
                ASSERT_EQ (split.samples.size(), single.samples.size());
                EXPECT_EQ (differingSamples (split.samples, single.samples), 0u);
            }
    }
}

TEST (ParallelRender, AWarmEngineOnSeveralThreadsAllocatesNothingOnTheAudioThread)
{
    Instrument instrument;
    instrument.prepare (48000.0, 256);
    instrument.setRenderThreads (4);
    for (std::size_t partIndex = 0; partIndex < 4; ++partIndex)
    {
        std::vector<std::unique_ptr<Zone>> zones;
        for (std::size_t z = 0; z < 10; ++z)
            zones.push_back (makeRichZone (partIndex * 10 + z, 0, 127));
        instrument.getMulti().getPart (partIndex)->addZones (std::move (zones));
    }
    TestSupport::Buses buses (numBuses, 256);
    const auto play = [&] (int note)
    {
        for (int part = 0; part < 4; ++part)
            instrument.queueHostNoteOn (part, note, 90, 17);
        for (int block = 0; block < 6; ++block)
            instrument.renderBlock (buses.table, 120.0);
        for (int part = 0; part < 4; ++part)
            instrument.queueHostNoteOff (part, note, 100);
        instrument.renderBlock (buses.table, 120.0);
    };
    play (60);   // warm: every path has run once
    instrument.maintainVoices();

    const auto before = instrument.getMulti().getParallelRender()->getParallelBlocks();
    const AllocationProbe::Counting counting;
    play (64);
    play (67);
    EXPECT_EQ (counting.count(), 0);
    EXPECT_GT (instrument.getMulti().getParallelRender()->getParallelBlocks(), before);
}

TEST (ParallelRender, ThreadCountsChangeBetweenBlocksAndOneRendersOnTheAudioThreadAlone)
{
    Instrument instrument;
    instrument.prepare (48000.0, 128);
    EXPECT_EQ (instrument.getRenderThreads(), 1u);
    EXPECT_EQ (instrument.getMulti().getParallelRender(), nullptr);
    instrument.setRenderThreads (3);
    EXPECT_EQ (instrument.getRenderThreads(), 3u);
    ASSERT_NE (instrument.getMulti().getParallelRender(), nullptr);
    instrument.setRenderThreads (100);
    EXPECT_EQ (instrument.getRenderThreads(), RenderWorkers::maxThreads);

    // A new multi is prepared for the threads before it is installed.
    instrument.setMulti (std::make_unique<Multi>());
    EXPECT_EQ (instrument.getMulti().getPreparedThreads(), RenderWorkers::maxThreads);
    instrument.setRenderThreads (1);
    EXPECT_EQ (instrument.getMulti().getParallelRender(), nullptr);
}

namespace
{
    /** Tasks that count their runs; the one a worker takes first holds until released. */
    class HeldJob : public RenderWorkers::Job
    {
    public:
        void runTask (std::size_t task, std::size_t thread) noexcept override
        {
            runs[task].fetch_add (1);
            if (thread != 0 && ! heldOne.exchange (true))
            {
                inside.store (true);
                while (! released.load())
                    std::this_thread::yield();
            }
        }

        std::array<std::atomic<int>, 8> runs {};
        std::atomic<bool> heldOne { false }, inside { false }, released { false };
    };
}

TEST (ParallelRender, TheCallerStopsWaitingForAWorkerAtTheDeadlineAndTheWorkerFinishesItsTaskAlone)
{
    RenderWorkers workers (2);
    HeldJob job;
    workers.begin (job, 8);
    while (! job.inside.load())
        std::this_thread::yield();   // a worker holds one task, as if the system had pre-empted it there

    // The deadline has passed: the caller runs every task nobody has claimed and returns.
    EXPECT_FALSE (workers.finish (RenderWorkers::Clock::now()));
    EXPECT_FALSE (workers.isIdle());
    int total = 0;
    for (const auto& runs : job.runs)
        total += runs.load();
    EXPECT_EQ (total, 8);   // every task claimed once: none waits for anyone

    job.released.store (true);
    while (! workers.isIdle())
        std::this_thread::yield();
    for (const auto& runs : job.runs)
        EXPECT_EQ (runs.load(), 1);

    // The next job runs whole, and without a deadline finish waits for all of it.
    HeldJob next;
    next.released.store (true);
    EXPECT_TRUE (workers.run (next, 8));
    for (const auto& runs : next.runs)
        EXPECT_EQ (runs.load(), 1);
}

TEST (ParallelRender, BlocksThatGiveUpOnLateWorkersLoseNoEventAndLeaveTheEngineWhole)
{
    // At this rate a block lasts microseconds, so blocks give up on workers
    // often (how often depends on the machine; what is checked does not).
    Instrument instrument;
    instrument.prepare (2.0e7, 256);
    instrument.setRenderThreads (4);
    instrument.getMulti().getParallelRender()->setThresholds (1, 1);
    instrument.setBoundedWaits (true);
    for (std::size_t partIndex = 0; partIndex < 4; ++partIndex)
    {
        std::vector<std::unique_ptr<Zone>> zones;
        for (std::size_t z = 0; z < 8; ++z)
        {
            auto zone = makeRichZone (partIndex * 8 + z, 0, 127);
            zone->setOutputBus (static_cast<std::int32_t> (z % numBuses));
            zones.push_back (std::move (zone));
        }
        instrument.getMulti().getPart (partIndex)->addZones (std::move (zones));
    }

    TestSupport::Buses buses (numBuses, 256);
    for (int round = 0; round < 20; ++round)
    {
        for (int part = 0; part < 4; ++part)
            instrument.queueHostNoteOn (part, 40 + round, 100, static_cast<std::uint32_t> (17 * part));
        for (int block = 0; block < 3; ++block)
        {
            for (auto& b : buses.blocks)
                b.clear();
            instrument.renderBlock (buses.table, 120.0);
            for (const auto& b : buses.blocks)
                for (std::size_t i = 0; i < b.left.size(); ++i)
                    ASSERT_TRUE (std::isfinite (b.left[i]) && std::isfinite (b.right[i]));
        }
        if (round % 5 == 4)
        {
            // A structural change between blocks waits for any late worker first.
            std::vector<std::unique_ptr<Zone>> extra;
            extra.push_back (makeRichZone (3, 0, 127));
            instrument.getMulti().getPart (5)->addZones (std::move (extra));
        }
    }

    // Every note ends (all sound off): however many blocks were left silent,
    // the events wait for a block that plays them, and none is lost.
    for (int part = 0; part < 4; ++part)
        instrument.queueHostController (part, 120, 1.0, 0);
    for (int block = 0; block < 50 && instrument.getActiveVoices() > 0; ++block)
        instrument.renderBlock (buses.table, 120.0);
    EXPECT_EQ (instrument.getActiveVoices(), 0u);
}
