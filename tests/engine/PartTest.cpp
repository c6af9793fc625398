#include "engine/EngineHost.h"
#include "engine/EngineLock.h"
#include "engine/Multi.h"
#include "engine/Part.h"
#include "engine/SoloState.h"
#include "engine/Voice.h"
#include "engine/Zone.h"
#include "support/TestZones.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

using namespace SamplerEngine;
using namespace TestSupport;

//==============================================================================
// Every allocation of the test binary passes through here; it is counted only
// while a test switches counting on.
namespace
{
    std::atomic<bool> countingAllocations { false };
    std::atomic<long> allocationCount { 0 };

    void* allocate (std::size_t size)
    {
        if (countingAllocations.load (std::memory_order_relaxed))
            allocationCount.fetch_add (1, std::memory_order_relaxed);
        if (void* memory = std::malloc (size == 0 ? 1 : size))
            return memory;
        throw std::bad_alloc();
    }
}

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void operator delete (void* memory) noexcept { std::free (memory); }
void operator delete[] (void* memory) noexcept { std::free (memory); }
void operator delete (void* memory, std::size_t) noexcept { std::free (memory); }
void operator delete[] (void* memory, std::size_t) noexcept { std::free (memory); }

namespace
{

constexpr double hostRate = 48000.0;
constexpr double tempo = 120.0;

/** The engine's upward link with the editor's Solo state, without a plug-in. */
class TestHost final : public EngineHost
{
public:
    EngineLock& getEngineLock() noexcept override { return lock; }
    bool isSoloActive() const noexcept override { return solo.isActive(); }
    bool isZoneSelected (const Zone* zone) const noexcept override { return solo.contains (zone); }

    EngineLock lock;
    SoloState solo;
};

std::unique_ptr<Zone> rangeZone (std::int32_t low, std::int32_t high, PlayMode mode = PlayMode::Loop)
{
    auto zone = makeZone ({ .frames = 4000, .loopStart = 1000, .loopEnd = 3000, .looped = true }, mode, low);
    zone->setMaxNote (high);
    return zone;
}

Zone* addRangeZone (Part& part, std::int32_t low, std::int32_t high, PlayMode mode = PlayMode::Loop)
{
    auto zone = rangeZone (low, high, mode);
    auto* raw = zone.get();
    part.addZone (std::move (zone));
    return raw;
}

std::size_t voicesOf (const Part& part, std::int32_t note)
{
    std::size_t count = 0;
    for (const auto* voice : part.getVoices())
        count += voice->getNote() == note ? 1 : 0;
    return count;
}

//==============================================================================
TEST (PartTest, NoteOnStartsAVoicePerMatchingZoneAndOneNoteOffReleasesThem)
{
    Part part (0, nullptr);
    auto* low = addRangeZone (part, 48, 72);
    auto* high = addRangeZone (part, 60, 84);
    addRangeZone (part, 80, 90);

    part.noteOn (64, 100);
    ASSERT_EQ (part.getNumVoices(), 2u);
    EXPECT_EQ (part.getVoices()[0]->getZone(), low);   // in zone-list order
    EXPECT_EQ (part.getVoices()[1]->getZone(), high);
    EXPECT_TRUE (part.isZoneSounding (low));
    EXPECT_TRUE (part.isZoneSounding (high));

    part.noteOff (64);
    EXPECT_EQ (part.getNumVoices(), 2u);   // released, still sounding
    for (const auto* voice : part.getVoices())
    {
        EXPECT_FALSE (voice->isGateOpen());
        EXPECT_EQ (voice->getAEG().getStage(), EnvelopeStage::Release);
        EXPECT_EQ (voice->getEG2().getStage(), EnvelopeStage::Release);
    }
}

TEST (PartTest, KeyAndVelocityBoundsAreInclusive)
{
    struct Case { std::int32_t note; std::int32_t velocity; bool starts; };
    const Case cases[] = {
        { 59, 100, false }, { 60, 100, true }, { 62, 0, true }, { 64, 100, true }, { 65, 100, false }, { 60, 101, false },
    };

    for (const auto& c : cases)
    {
        Part part (0, nullptr);
        auto* zone = addRangeZone (part, 60, 64);
        zone->setMaxVelocity (100);
        part.noteOn (c.note, c.velocity);
        EXPECT_EQ (part.getNumVoices(), c.starts ? 1u : 0u) << "note " << c.note << " velocity " << c.velocity;
    }
}

TEST (PartTest, RepeatedNotesAddVoicesAndStrayNoteOffsChangeNothing)
{
    Part part (0, nullptr);
    addRangeZone (part, 60, 64);

    part.noteOff (62);   // nothing sounds yet
    EXPECT_EQ (part.getNumVoices(), 0u);

    part.noteOn (62, 100);
    part.noteOn (61, 100);
    part.noteOn (62, 90);
    ASSERT_EQ (part.getNumVoices(), 3u);
    const auto& voices = part.getVoices();   // ascending note, then start order
    EXPECT_EQ (voices[0]->getNote(), 61);
    EXPECT_EQ (voices[1]->getVelocity(), 100);
    EXPECT_EQ (voices[2]->getVelocity(), 90);
    EXPECT_TRUE (voices[1]->isGateOpen());   // the first voice of 62 keeps sounding

    part.noteOff (70);
    for (const auto* voice : voices)
        EXPECT_TRUE (voice->isGateOpen());

    part.noteOff (62);
    part.noteOff (62);
    EXPECT_EQ (voicesOf (part, 62), 2u);
    EXPECT_TRUE (voices[0]->isGateOpen());
    EXPECT_FALSE (voices[1]->isGateOpen());
    EXPECT_FALSE (voices[2]->isGateOpen());
    EXPECT_EQ (voices[1]->getAEG().getStage(), EnvelopeStage::Release);
}

TEST (PartTest, OutputBusBeyondTheTableEndsAtOnceAndANegativeBusIsBusZero)
{
    Part part (0, nullptr);
    auto* lost = addRangeZone (part, 60, 60);
    lost->setOutputBus (9);
    auto* first = addRangeZone (part, 61, 61);
    first->setOutputBus (-3);
    Buses buses (8, 256);

    part.noteOn (60, 127);
    part.noteOn (61, 127);
    EXPECT_TRUE (part.render (buses.table, hostRate, tempo));
    ASSERT_EQ (part.getNumVoices(), 1u);
    EXPECT_EQ (part.getVoices()[0]->getZone(), first);
    EXPECT_FALSE (buses.blocks[0].isSilent());
    for (std::size_t bus = 1; bus < 8; ++bus)
        EXPECT_TRUE (buses.blocks[bus].isSilent());

    // A bus that is off or not stereo takes no voices either.
    first->setOutputBus (2);
    buses.table[2].active = false;
    EXPECT_TRUE (part.render (buses.table, hostRate, tempo));
    part.noteOn (61, 127);
    first->setOutputBus (3);
    buses.table[3].channels.pop_back();
    EXPECT_TRUE (part.render (buses.table, hostRate, tempo));
    EXPECT_EQ (part.getNumVoices(), 0u);
}

TEST (PartTest, RemovingOrDetachingASoundingZoneStopsItsVoicesAtOnce)
{
    Part part (0, nullptr);
    auto* removed = addRangeZone (part, 60, 60);
    auto* kept = addRangeZone (part, 60, 60);
    auto* moved = addRangeZone (part, 60, 60);
    Buses buses (1, 256);

    part.noteOn (60, 127);
    ASSERT_EQ (part.getNumVoices(), 3u);

    part.removeZone (removed);
    EXPECT_EQ (part.getNumVoices(), 2u);
    EXPECT_FALSE (part.containsZone (removed));
    EXPECT_FALSE (part.render (buses.table, hostRate, tempo));   // nothing ended by itself

    auto detached = part.detachZone (moved);
    EXPECT_EQ (detached.get(), moved);
    EXPECT_EQ (part.getNumVoices(), 1u);
    EXPECT_FALSE (part.isZoneSounding (moved));
    EXPECT_TRUE (part.isZoneSounding (kept));

    Part other (1, nullptr);
    other.addZone (std::move (detached));
    EXPECT_TRUE (other.containsZone (moved));
    EXPECT_EQ (part.detachZone (moved), nullptr);   // no longer in the first part

    part.clearVoices();
    EXPECT_EQ (part.getNumVoices(), 0u);
    EXPECT_FALSE (part.isZoneSounding (kept));
}

TEST (PartTest, RenderWithoutVoicesReturnsFalseAndLeavesTheBusesAlone)
{
    Part part (0, nullptr);
    addRangeZone (part, 60, 60);
    Buses buses (8, 128);
    buses.blocks[0].left[5] = 0.25f;

    EXPECT_FALSE (part.render (buses.table, hostRate, tempo));
    EXPECT_EQ (buses.blocks[0].left[5], 0.25f);
    buses.blocks[0].left[5] = 0.0f;
    for (const auto& block : buses.blocks)
        EXPECT_TRUE (block.isSilent());
}

TEST (PartTest, EveryPartRendersInTheBlockInWhichAnotherPartsVoiceEnds)
{
    Multi multi;
    auto zone = rangeZone (60, 60, PlayMode::Standard);
    zone->setOutputBus (9);
    multi.getPart (0)->addZone (std::move (zone));
    multi.getPart (5)->addZone (rangeZone (60, 60));
    Buses buses (8, 256);

    multi.noteOn (0, 60, 127);
    multi.noteOn (5, 60, 127);
    multi.noteOn (16, 60, 127);   // no such part
    EXPECT_TRUE (multi.render (buses.table, hostRate, tempo));
    EXPECT_EQ (multi.getPart (0)->getNumVoices(), 0u);
    EXPECT_EQ (multi.getPart (5)->getNumVoices(), 1u);
    EXPECT_FALSE (buses.blocks[0].isSilent());

    buses.blocks[0].clear();
    EXPECT_FALSE (multi.render (buses.table, hostRate, tempo));
    EXPECT_FALSE (buses.blocks[0].isSilent());
}

TEST (PartTest, SoloRestrictsNoteOnsToTheSelectionOnlyWhileAnEditorExists)
{
    TestHost host;
    Multi multi (&host);
    auto* part = multi.getPart (3);
    auto* selected = addRangeZone (*part, 60, 60);
    addRangeZone (*part, 60, 60);

    host.solo.setSolo (true);   // no editor yet: Solo does not apply
    multi.noteOn (3, 60, 127);
    EXPECT_EQ (part->getNumVoices(), 2u);
    part->clearVoices();

    host.solo.setEditorPresent (true);   // empty selection: nothing starts anywhere
    multi.noteOn (3, 60, 127);
    EXPECT_EQ (part->getNumVoices(), 0u);

    host.solo.setSelection ({ selected }, &host.lock);
    multi.noteOn (3, 60, 127);
    ASSERT_EQ (part->getNumVoices(), 1u);
    EXPECT_EQ (part->getVoices()[0]->getZone(), selected);

    host.solo.setSolo (false);
    multi.noteOn (3, 60, 127);
    EXPECT_EQ (part->getNumVoices(), 3u);
}

//==============================================================================
TEST (PartTest, WarmNoteTrafficAllocatesNothing)
{
    Multi multi;
    multi.prepare (256, 512);
    for (std::size_t index : { 0u, 9u })
    {
        auto* part = multi.getPart (index);
        auto* looping = addRangeZone (*part, 36, 96, PlayMode::Loop);
        looping->getLfo (0)->setSteps ({ 0.1, 0.5, -0.5, 1.0, 0.0, -1.0, 0.3, 0.2 });
        looping->getLfo (0)->setWaveform (LfoWaveform::Custom);
        looping->getLfo (1)->setRandomPhaseEnabled (true);
        looping->getFilter()->setType (FilterType::LowPass);
        routeSlot (*looping, 0, ModSource::LFO1, ModDestination::Pitch, 1.0);
        routeSlot (*looping, 1, ModSource::AEG, ModDestination::Amp, -20.0);
        addRangeZone (*part, 40, 80, PlayMode::LoopUntilRelease);
        addRangeZone (*part, 50, 70, PlayMode::Standard)->getAEG()->setRelease (0.05);
    }
    Buses buses (8, 512);

    const auto playBlocks = [&] (int first, int count)
    {
        for (int block = first; block < first + count; ++block)
        {
            const auto note = 40 + (block * 7) % 40;
            multi.noteOn (0, note, 100);
            multi.noteOn (9, note + 1, 64);
            multi.noteOff (0, 40 + ((block - 3) * 7) % 40);
            multi.noteOff (9, 41 + ((block - 5) * 7) % 40);
            multi.setController (0, 1, (block % 128) / 127.0);
            multi.setPitchBend (9, (block % 20) / 10.0 - 1.0);
            multi.render (buses.table, hostRate, tempo);
        }
    };

    playBlocks (0, 50);   // warm: every voice object has played every kind of zone

    allocationCount = 0;
    countingAllocations = true;
    playBlocks (50, 400);
    countingAllocations = false;

    EXPECT_EQ (allocationCount.load(), 0);
    EXPECT_GT (multi.getPart (0)->getNumVoices(), 0u);
    EXPECT_LE (multi.getVoicePool().getNumVoices(), 256u);
}

} // namespace
