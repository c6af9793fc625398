// The audio thread renders with host MIDI while the message thread changes
// the engine's structure and settings. Run under ThreadSanitizer
// (-DZEN_SANITIZE=thread) this shows the threading design holds; in every
// build it shows that no note is left hanging.
#include "engine/instrument/Instrument.h"
#include "engine/model/Multi.h"
#include "engine/model/Part.h"
#include "engine/voice/Voice.h"
#include "engine/zone/Zone.h"
#include "support/SineZones.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

using namespace SamplerEngine;

namespace
{
    constexpr std::size_t blockSize = 256;
    constexpr auto stressDuration = std::chrono::milliseconds (1500);

    struct AudioThread
    {
        Instrument& instrument;
        std::atomic<bool>& running;
        std::vector<float> buses[8][2];
        BusTable table;
        std::array<std::array<bool, 128>, 16> held {};
        std::size_t peakVoices = 0;

        AudioThread (Instrument& owner, std::atomic<bool>& flag) : instrument (owner), running (flag)
        {
            table.resize (8);
            for (std::size_t bus = 0; bus < 8; ++bus)
            {
                buses[bus][0].assign (blockSize, 0.0f);
                buses[bus][1].assign (blockSize, 0.0f);
                table[bus].active = true;
                table[bus].numSamples = blockSize;
                table[bus].channels = { buses[bus][0].data(), buses[bus][1].data() };
            }
        }

        void renderOne (bool playNotes, std::minstd_rand& random)
        {
            instrument.beginBlock();
            if (playNotes)
            {
                for (int event = 0; event < 12; ++event)
                {
                    const int part = static_cast<int> (random() % 4);
                    const int note = 48 + static_cast<int> (random() % 24);
                    auto& isHeld = held[static_cast<std::size_t> (part)][static_cast<std::size_t> (note)];
                    if (isHeld)
                        instrument.queueHostNoteOff (part, note);
                    else
                        instrument.queueHostNoteOn (part, note, 1 + static_cast<int> (random() % 127));
                    isHeld = ! isHeld;
                }
                instrument.queueHostPitchBend (0, (static_cast<double> (random() % 16384) / 8191.5) - 1.0);
                instrument.queueHostController (1, 1, static_cast<double> (random() % 128) / 127.0);
            }
            for (auto& bus : buses)
                for (auto& channel : bus)
                    std::fill (channel.begin(), channel.end(), 0.0f);
            instrument.renderBlock (table, 120.0);

            peakVoices = std::max (peakVoices, instrument.getActiveVoices());
        }

        void releaseAll()
        {
            for (int part = 0; part < 16; ++part)
                for (int note = 0; note < 128; ++note)
                    if (held[static_cast<std::size_t> (part)][static_cast<std::size_t> (note)])
                        instrument.queueHostNoteOff (part, note);
            held = {};
        }

        void run (std::atomic<bool>& warm)
        {
            std::minstd_rand random (7);
            for (int block = 0; block < 64; ++block)   // hundreds of voices before the edits begin
                renderOne (true, random);
            warm = true;
            while (running.load())
                renderOne (true, random);
            releaseAll();
        }
    };

    std::unique_ptr<Zone> makeStressZone (int lowKey, int highKey, std::minstd_rand& random)
    {
        auto zone = SineZones::makeZone ("stress", lowKey, highKey,
                                         static_cast<PlayMode> (1 + static_cast<int> (random() % 4)));
        zone->getFilter()->setType (FilterType::LowPass);
        auto* slot = zone->getModMatrix()->getSlot (0);
        slot->setEnabled (true);
        slot->setSource (ModSource::LFO1);
        slot->setDestination (ModDestination::Pitch);
        slot->setAmount (0.5);
        zone->getLfo (0)->setWaveform (LfoWaveform::Custom);
        return zone;
    }

    void editSettings (Zone& zone, std::minstd_rand& random)
    {
        const auto r = static_cast<float> (random() % 1000) / 1000.0f;
        zone.setPan (r * 2.0f - 1.0f);
        zone.setGain (r);
        zone.setDetune (r * 100.0f);
        zone.setKeyTrack (100.0f - r * 50.0f);
        zone.setPitchBendRange (2.0f + r);
        zone.setReverse (random() % 2 == 0);
        zone.setPlayMode (static_cast<PlayMode> (1 + static_cast<int> (random() % 4)));
        zone.setOutputBus (static_cast<int> (random() % 9));
        zone.setMinVelocity (static_cast<int> (random() % 20));
        zone.getAEG()->setRelease (r * 0.01);
        zone.getAEG()->setAttack (r * 0.01);
        zone.getEG2()->setDecay (r);
        zone.getFilter()->setCutoff (r);
        zone.getFilter()->setResonance (r);
        zone.getFilter()->setType (static_cast<FilterType> (1 + static_cast<int> (random() % 3)));
        zone.getWave()->setLoopStart (static_cast<std::int64_t> (random() % 4800));
        zone.getWave()->setLoopEnd (static_cast<std::int64_t> (random() % 4800));
        auto* lfo = zone.getLfo (random() % 3);
        lfo->setFrequency (r * 10.0);
        lfo->setWaveform (static_cast<LfoWaveform> (1 + static_cast<int> (random() % 7)));
        lfo->setSteps (std::vector<double> (1 + random() % 128, r));
        lfo->setStep (0, -r);
        auto* slot = zone.getModMatrix()->getSlot (random() % 5);
        slot->setEnabled (random() % 2 == 0);
        slot->setSource (static_cast<ModSource> (1 + static_cast<int> (random() % 14)));
        slot->setDestination (static_cast<ModDestination> (1 + static_cast<int> (random() % 6)));
        slot->setAmount (r * 12.0);
    }

    void messageThreadStep (Instrument& instrument, std::minstd_rand& random)
    {
        auto& multi = instrument.getMulti();
        const auto partIndex = static_cast<std::size_t> (random() % 4);
        auto& part = *multi.getPart (partIndex);
        const auto& zones = part.getZones();

        switch (random() % 9)
        {
            case 0:
            case 1:
            {
                const int low = 48 + static_cast<int> (random() % 24);
                part.addZone (makeStressZone (low, low + static_cast<int> (random() % 8), random));
                break;
            }
            case 2:
                if (! zones.empty())
                    part.removeZone (zones[random() % zones.size()].get());
                break;
            case 3:
                if (! zones.empty())
                {
                    auto moved = part.detachZone (zones[random() % zones.size()].get());
                    multi.getPart ((partIndex + 1) % 4)->addZone (std::move (moved));
                }
                break;
            case 4:
                if (random() % 4 == 0)
                {
                    auto fresh = std::make_unique<Part> (0, nullptr);
                    for (int zone = 0; zone < 4; ++zone)
                        fresh->addZone (makeStressZone (48, 72, random));
                    multi.setPart (partIndex, std::move (fresh));
                }
                break;
            case 5:
                if (random() % 8 == 0)
                {
                    auto fresh = std::make_unique<Multi>();
                    for (std::size_t index = 0; index < 4; ++index)
                        for (int zone = 0; zone < 4; ++zone)
                            fresh->getPart (index)->addZone (makeStressZone (48, 72, random));
                    instrument.setMulti (std::move (fresh));
                }
                break;
            case 6:
            {
                std::vector<const Zone*> selection;
                for (const auto& zone : zones)
                    if (random() % 2 == 0)
                        selection.push_back (zone.get());
                instrument.getSoloState().setSolo (random() % 4 == 0);
                instrument.getSoloState().setEditorPresent (random() % 2 == 0);
                instrument.getSoloState().setSelection (std::move (selection), &instrument.getEngineLock());
                break;
            }
            case 7:
            {
                const int note = 48 + static_cast<int> (random() % 24);
                instrument.queueUserNoteOn (static_cast<int> (partIndex), note, 100);
                instrument.queueUserNoteOff (static_cast<int> (partIndex), note);
                break;
            }
            default:
                for (const auto& zone : zones)
                    editSettings (*zone, random);
                for (const auto& zone : zones)
                    (void) part.isZoneSounding (zone.get());
                break;
        }
    }
}

TEST (ConcurrencyStress, StructuralEditsWhileRenderingLeaveNoVoiceHanging)
{
    Instrument instrument;
    instrument.prepare (48000.0, static_cast<int> (blockSize));
    std::minstd_rand random (11);
    // Overlapping zones: every held note sounds several voices, a few hundred in all.
    for (std::size_t part = 0; part < 4; ++part)
        for (int zone = 0; zone < 4; ++zone)
            instrument.getMulti().getPart (part)->addZone (makeStressZone (48, 72, random));

    std::atomic<bool> running { true };
    AudioThread audio (instrument, running);
    std::atomic<bool> warm { false };
    std::thread audioThread ([&] { audio.run (warm); });
    while (! warm.load())
        std::this_thread::yield();

    const auto end = std::chrono::steady_clock::now() + stressDuration;
    while (std::chrono::steady_clock::now() < end)
        messageThreadStep (instrument, random);

    running = false;
    audioThread.join();
    EXPECT_GT (audio.peakVoices, 100u);

    // Every note is off now: after a few blocks no voice may still hold its gate,
    // and with release times of at most 0.1 s every voice ends.
    std::minstd_rand quiet (3);
    for (int block = 0; block < 200; ++block)
        audio.renderOne (false, quiet);

    for (std::size_t index = 0; index < 16; ++index)
    {
        const auto& part = *instrument.getMulti().getPart (index);
        for (const auto* voice : part.getVoices())
            EXPECT_FALSE (voice->isGateOpen()) << "part " << index << " note " << voice->getNote();
        EXPECT_EQ (part.getNumVoices(), 0u) << "part " << index;
        for (const auto& zone : part.getZones())
            EXPECT_EQ (zone->getSoundingVoices(), 0);
    }
}
