#include "engine/core/EngineOwner.h"
#include "engine/core/EngineLock.h"
#include "engine/model/Multi.h"
#include "engine/model/Part.h"
#include "engine/instrument/SoloState.h"
#include "engine/voice/Voice.h"
#include "engine/zone/Zone.h"
#include "support/AllocationProbe.h"
#include "support/TestZones.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

using namespace SamplerEngine;
using namespace TestSupport;

namespace
{

constexpr double hostRate = 48000.0;
constexpr double tempo = 120.0;

/** The engine's upward link with the editor's Solo state, without a plug-in. */
class TestOwner final : public EngineOwner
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

TEST (PartTest, SustainPedalAndChannelModeControllers)
{
    // Steps: 'n' note-on, 'f' note-off (of note a), 'c' controller a = MIDI value b.
    struct Step { char kind; std::int32_t a; std::int32_t b = 0; };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        const char* gates;   // the voices left, in map order: '1' gate open, '0' released
    };
    const Case cases[] = {
        { "the pedal holds a key let go", { { 'n', 60 }, { 'c', 64, 127 }, { 'f', 60 } }, "1" },
        { "and lets it go when it lifts", { { 'n', 60 }, { 'c', 64, 127 }, { 'f', 60 }, { 'c', 64, 0 } }, "0" },
        { "63 is up", { { 'n', 60 }, { 'c', 64, 63 }, { 'f', 60 } }, "0" },
        { "64 is down", { { 'n', 60 }, { 'c', 64, 64 }, { 'f', 60 } }, "1" },
        { "a key struck again while held sounds beside the held voice",
          { { 'c', 64, 127 }, { 'n', 60 }, { 'f', 60 }, { 'n', 60 }, { 'c', 64, 0 } }, "01" },
        { "and its own key-up releases it", { { 'c', 64, 127 }, { 'n', 60 }, { 'f', 60 }, { 'n', 60 }, { 'c', 64, 0 }, { 'f', 60 } }, "00" },
        { "the pedal lifted under a held key leaves it", { { 'c', 64, 127 }, { 'n', 60 }, { 'c', 64, 0 } }, "1" },
        { "the pedal pressed after the key-up catches nothing", { { 'n', 60 }, { 'f', 60 }, { 'c', 64, 127 } }, "0" },
        { "all notes off releases every key", { { 'n', 60 }, { 'n', 62 }, { 'c', 123, 0 } }, "00" },
        { "all notes off under the pedal holds them", { { 'c', 64, 127 }, { 'n', 60 }, { 'n', 62 }, { 'c', 123, 0 } }, "11" },
        { "until the pedal lifts", { { 'c', 64, 127 }, { 'n', 60 }, { 'n', 62 }, { 'c', 123, 0 }, { 'c', 64, 0 } }, "00" },
        { "all sound off ends every voice at once", { { 'c', 64, 127 }, { 'n', 60 }, { 'f', 60 }, { 'n', 62 }, { 'c', 120, 0 } }, "" },
        { "reset controllers lifts the pedal", { { 'n', 60 }, { 'n', 62 }, { 'c', 64, 127 }, { 'f', 60 }, { 'c', 121, 0 } }, "01" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Part part (0, nullptr);
        addRangeZone (part, 60, 64);
        for (const auto& step : c.steps)
        {
            if (step.kind == 'n')
                part.noteOn (step.a, 100);
            else if (step.kind == 'f')
                part.noteOff (step.a);
            else
                part.setController (step.a, step.b / 127.0);
        }

        std::string gates;
        for (const auto* voice : part.getVoices())
            gates += voice->isGateOpen() ? '1' : '0';
        EXPECT_EQ (gates, c.gates);
        for (const auto* voice : part.getVoices())
            EXPECT_EQ (voice->getAEG().getStage() == EnvelopeStage::Release, ! voice->isGateOpen());

        // Every value is still stored as a controller.
        const auto& last = c.steps.back();
        double stored = -1.0;
        if (last.kind == 'c' && last.a != 121)
        {
            EXPECT_TRUE (part.getController (last.a, stored) && stored == last.b / 127.0);
        }
    }
}

TEST (PartTest, ResetControllersCentresTheBendZeroesControllersAndAllSoundOffIsReported)
{
    Part part (0, nullptr);
    addRangeZone (part, 60, 64);
    part.setPitchBend (1.0);
    part.setController (1, 1.0);
    part.setController (74, 0.5);
    part.setController (64, 1.0);
    part.setController (121, 0.0);
    EXPECT_EQ (part.getPitchBend(), 0.0);
    EXPECT_EQ (part.getModWheel(), 0.0);
    EXPECT_FALSE (part.isSustainDown());
    double value = -1.0;
    ASSERT_TRUE (part.getController (74, value));
    EXPECT_EQ (value, 0.0);
    EXPECT_FALSE (part.getController (7, value));   // never received: still not there

    // Voices ended by all sound off are reported by the next render, like any that end.
    Buses buses (8, 64);
    part.noteOn (60, 100);
    EXPECT_FALSE (part.render (buses.table, hostRate, tempo));
    part.setController (120, 0.0);
    EXPECT_EQ (part.getNumVoices(), 0u);
    EXPECT_FALSE (part.isZoneSounding (part.getZones()[0].get()));
    EXPECT_TRUE (part.render (buses.table, hostRate, tempo));
    EXPECT_FALSE (part.render (buses.table, hostRate, tempo));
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

// Zones taken out together and put back at the indices they had come back
// as the same objects in the same order; their voices end when they leave.
TEST (PartTest, DetachedZonesInsertedAtTheirIndicesRestoreTheListExactly)
{
    Part part (0, nullptr);
    std::vector<Zone*> zones;
    for (int i = 0; i < 6; ++i)
        zones.push_back (addRangeZone (part, 60, 60));
    part.noteOn (60, 127);
    ASSERT_EQ (part.getNumVoices(), 6u);

    Part stranger (1, nullptr);
    auto* notHere = addRangeZone (stranger, 60, 60);
    auto taken = part.detachZones ({ zones[4], zones[1], notHere, zones[5] });
    ASSERT_EQ (taken.size(), 3u);   // in the order asked, the stranger's left out
    EXPECT_EQ (taken[0].get(), zones[4]);
    EXPECT_EQ (taken[1].get(), zones[1]);
    EXPECT_EQ (taken[2].get(), zones[5]);
    EXPECT_EQ (part.getNumVoices(), 3u);
    EXPECT_EQ (part.indexOfZone (zones[2]), 1);
    EXPECT_EQ (part.indexOfZone (zones[4]), -1);

    std::vector<Part::Placement> placements;
    placements.push_back ({ 1, std::move (taken[1]) });
    placements.push_back ({ 4, std::move (taken[0]) });
    placements.push_back ({ 99, std::move (taken[2]) });   // past the end: appended
    part.insertZones (std::move (placements));
    ASSERT_EQ (part.getZones().size(), zones.size());
    for (std::size_t i = 0; i < zones.size(); ++i)
        EXPECT_EQ (part.getZones()[i].get(), zones[i]) << i;

    std::vector<Part::Placement> again;
    again.push_back ({ 0, std::unique_ptr<Zone> (zones[3]) });   // already held: kept once, not added twice
    part.insertZones (std::move (again));
    EXPECT_EQ (part.getZones().size(), zones.size());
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
    TestOwner owner;
    Multi multi (&owner);
    auto* part = multi.getPart (3);
    auto* selected = addRangeZone (*part, 60, 60);
    addRangeZone (*part, 60, 60);

    owner.solo.setSolo (true);   // no editor yet: Solo does not apply
    multi.noteOn (3, 60, 127);
    EXPECT_EQ (part->getNumVoices(), 2u);
    part->clearVoices();

    owner.solo.setEditorPresent (true);   // empty selection: nothing starts anywhere
    multi.noteOn (3, 60, 127);
    EXPECT_EQ (part->getNumVoices(), 0u);

    owner.solo.setSelection ({ selected }, &owner.lock);
    multi.noteOn (3, 60, 127);
    ASSERT_EQ (part->getNumVoices(), 1u);
    EXPECT_EQ (part->getVoices()[0]->getZone(), selected);

    owner.solo.setSolo (false);
    multi.noteOn (3, 60, 127);
    EXPECT_EQ (part->getNumVoices(), 3u);
}

//==============================================================================
// A part renders its voices in groups whose filters run side by side. The
// yardstick is every voice rendered on its own through the plain per-sample
// render, mixed in voice-map order, part after part: buses, filter memories
// and the set of ended voices must agree bit for bit.
struct ZoneRecipe
{
    PlayMode mode;
    FilterType filter;
    double cutoff;
    double resonance;
    bool reversed;
    std::uint16_t bits;
    std::uint32_t frames;
    std::int32_t bus;
    bool modulated;
};

void shapeZone (Zone& zone, const ZoneRecipe& recipe)
{
    zone.setReverse (recipe.reversed);
    zone.setOutputBus (recipe.bus);
    zone.setPan (recipe.reversed ? -0.4f : 0.3f);
    zone.getFilter()->setType (recipe.filter);
    zone.getFilter()->setCutoff (recipe.cutoff);
    zone.getFilter()->setResonance (recipe.resonance);
    zone.getAEG()->setAttack (0.01);
    zone.getAEG()->setRelease (0.02);
    if (recipe.modulated)
    {
        zone.getLfo (0)->setFrequency (9.0);
        routeSlot (zone, 0, ModSource::LFO1, ModDestination::FilterCutoff, 1.5);
        routeSlot (zone, 1, ModSource::EG2, ModDestination::FilterResonance, 30.0);
        routeSlot (zone, 2, ModSource::LFO1, ModDestination::Pitch, 0.7);
        routeSlot (zone, 3, ModSource::AEG, ModDestination::Amp, -15.0);
    }
}

TEST (PartTest, GroupedRenderMatchesEveryVoiceRenderedAloneBitForBit)
{
    const ZoneRecipe recipes[] = {
        { PlayMode::Loop, FilterType::LowPass, 0.3, 0.6, false, 16, 4000, 0, true },
        { PlayMode::Loop, FilterType::HighPass, 0.5, 0.2, true, 8, 4000, 1, false },
        { PlayMode::Loop, FilterType::None, 1.0, 0.0, false, 16, 4000, 0, false },
        { PlayMode::Standard, FilterType::LowPass, 0.2, 0.9, false, 16, 1500, 2, true },   // ends mid-block
        { PlayMode::LoopUntilRelease, FilterType::LowPass, 0.7, 0.4, false, 8, 4000, 0, true },
        { PlayMode::Shot, FilterType::HighPass, 0.1, 0.0, true, 16, 2500, 1, false },
        { PlayMode::Loop, FilterType::LowPass, 0.4, 0.3, false, 16, 4000, 5, false },      // no such bus: ends at once
        { PlayMode::Standard, FilterType::None, 1.0, 0.0, true, 8, 1200, 2, true },
    };
    constexpr std::int32_t keysPerZone = 4;
    constexpr std::int32_t lowestKey = 36;
    const std::size_t partIndices[] = { 0, 4, 7 };
    // Odd lengths, lengths below a stretch of the filter, and lengths past
    // the pool's scratch, which the voices then render into scratch of their own.
    const std::uint64_t blockSizes[] = { 256, 1, 300, 127, 2, 3, 64, 255, 129, 513, 100 };
    constexpr std::size_t busSamples = 520;
    constexpr std::size_t numBuses = 3;

    Multi multi;
    multi.prepare (64, 256);
    for (const auto index : partIndices)
        for (std::size_t r = 0; r < std::size (recipes); ++r)
        {
            const auto key = lowestKey + static_cast<std::int32_t> (r) * keysPerZone;
            auto zone = makeZone ({ .frames = recipes[r].frames, .sampleRate = 44100, .bits = recipes[r].bits,
                                    .loopStart = 500, .loopEnd = 1000, .looped = true },
                                  recipes[r].mode, key);
            zone->setMaxNote (key + keysPerZone - 1);
            shapeZone (*zone, recipes[r]);
            multi.getPart (index)->addZone (std::move (zone));
        }

    // Each note-on starts one voice; its twin starts from the same random state.
    std::map<const Voice*, std::unique_ptr<Voice>> twins;
    unsigned seed = 1;
    const auto startNote = [&] (std::size_t index, std::int32_t note, std::int32_t velocity)
    {
        auto* part = multi.getPart (index);
        std::srand (++seed);
        part->noteOn (note, velocity);
        for (const auto* voice : part->getVoices())
            if (twins.count (voice) == 0)
            {
                std::srand (seed);
                twins[voice] = std::make_unique<Voice> (&part->getChannelState(), voice->getZone(), note, velocity);
            }
    };

    std::size_t mostVoices = 0;
    for (std::size_t b = 0; b < 40; ++b)
    {
        SCOPED_TRACE ("block " + std::to_string (b));
        for (std::size_t p = 0; p < std::size (partIndices); ++p)
        {
            const auto index = partIndices[p];
            const auto starts = (b * 3 + p * 2) % 6;   // not in step with the groups
            for (std::size_t n = 0; n < starts; ++n)
                startNote (index, lowestKey + static_cast<std::int32_t> ((b * 5 + n * 3 + p) % (std::size (recipes) * keysPerZone)),
                           40 + static_cast<std::int32_t> ((b * 11 + n) % 88));
            if (b % 4 == 3)
                for (const auto* voice : multi.getPart (index)->getVoices())
                    if ((voice->getNote() + static_cast<std::int32_t> (b)) % 3 == 0)
                    {
                        multi.noteOff (index, voice->getNote());
                        twins.at (voice)->noteOff();
                    }
            multi.setPitchBend (index, static_cast<double> ((b + p) % 5) * 0.3 - 0.6);
        }

        const auto count = blockSizes[b % std::size (blockSizes)];
        Buses engineBuses (numBuses, busSamples);
        Buses referenceBuses (numBuses, busSamples);
        for (auto* table : { &engineBuses.table, &referenceBuses.table })
        {
            for (auto& bus : *table)
                bus.numSamples = static_cast<std::int64_t> (count);
            (*table)[1].numSamples = static_cast<std::int64_t> (count > 1 ? count - 1 : count);   // a group ends where the length changes
        }

        std::vector<std::vector<const Voice*>> survivors;
        for (const auto index : partIndices)
        {
            auto& kept = survivors.emplace_back();
            const auto& voices = multi.getPart (index)->getVoices();
            mostVoices = std::max (mostVoices, voices.size());
            for (const auto* voice : voices)
            {
                const auto bus = static_cast<std::size_t> (std::max (0, voice->getZone()->getOutputBus()));
                auto& twin = *twins.at (voice);
                if (bus < numBuses)
                {
                    auto& entry = referenceBuses.table[bus];
                    if (twin.renderReference (entry.channels[0], entry.channels[1], static_cast<std::uint64_t> (entry.numSamples), hostRate, tempo))
                        kept.push_back (voice);
                }
            }
        }

        multi.render (engineBuses.table, hostRate, tempo);

        for (std::size_t bus = 0; bus < numBuses; ++bus)
        {
            ASSERT_EQ (0, std::memcmp (engineBuses.blocks[bus].l(), referenceBuses.blocks[bus].l(), busSamples * sizeof (float))) << "bus " << bus;
            ASSERT_EQ (0, std::memcmp (engineBuses.blocks[bus].r(), referenceBuses.blocks[bus].r(), busSamples * sizeof (float))) << "bus " << bus;
        }
        for (std::size_t p = 0; p < std::size (partIndices); ++p)
        {
            const auto& voices = multi.getPart (partIndices[p])->getVoices();
            ASSERT_EQ (std::vector<const Voice*> (voices.begin(), voices.end()), survivors[p]);
            for (const auto* voice : voices)
                ASSERT_EQ (voice->getFilter().getMemory(), twins.at (voice)->getFilter().getMemory());
        }

        // Ended voices go back to the pool and may return for other notes.
        std::erase_if (twins, [&] (const auto& entry)
        {
            return std::none_of (survivors.begin(), survivors.end(), [&] (const auto& kept)
                                 { return std::find (kept.begin(), kept.end(), entry.first) != kept.end(); });
        });
    }
    EXPECT_GT (mostVoices, 12u);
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

    long allocations = 0;
    {
        const AllocationProbe::Counting counting;
        playBlocks (50, 400);
        allocations = counting.count();
    }

    EXPECT_EQ (allocations, 0);
    EXPECT_GT (multi.getPart (0)->getNumVoices(), 0u);
    EXPECT_LE (multi.getVoicePool().getNumVoices(), 256u);
}

} // namespace
