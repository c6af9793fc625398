#include "engine/core/BaselineScope.h"
#include "engine/core/CRandom.h"
#include "engine/model/Part.h"
#include "engine/voice/Voice.h"
#include "engine/wave/WavReader.h"
#include "engine/zone/Zone.h"
#include "support/TempDirectory.h"
#include "support/TestZones.h"
#include "support/WavWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>

using namespace SamplerEngine;
using namespace TestSupport;

namespace
{

constexpr double hostRate = 48000.0;
constexpr double tempo = 120.0;

bool renderInto (Voice& voice, StereoBlock& block)
{
    return voice.render (block.l(), block.r(), block.size(), hostRate, tempo);
}

//==============================================================================
struct PitchCase
{
    const char* name;
    std::int32_t note;
    float keytrack;
    float detune;
    float pitchBendRange;
    double pitchBend;
    double expectedRatio;   // against the step of the root key
};

TEST (VoiceTest, StepFollowsNoteTuningAndPitchBend)
{
    constexpr double baseStep = 0.91875;   // a 44.1 kHz wave at 48 kHz
    const PitchCase cases[] = {
        { "root key", 60, 100.0f, 0.0f, 2.0f, 0.0, 1.0 },
        { "octave up", 72, 100.0f, 0.0f, 2.0f, 0.0, 2.0 },
        { "keytrack 50", 72, 50.0f, 0.0f, 2.0f, 0.0, std::sqrt (2.0) },
        { "keytrack 0", 72, 0.0f, 0.0f, 2.0f, 0.0, 1.0 },
        { "detune 100 cents", 60, 100.0f, 100.0f, 2.0f, 0.0, std::pow (2.0, 1.0 / 12.0) },
        { "bend -1 at range 2", 60, 100.0f, 0.0f, 2.0f, -1.0, std::pow (2.0, -2.0 / 12.0) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Part part (0, nullptr);
        part.setPitchBend (c.pitchBend);
        auto zone = makeZone ({ .frames = 20000, .sampleRate = 44100 }, PlayMode::Standard, 60);
        zone->setKeyTrack (c.keytrack);
        zone->setDetune (c.detune);
        zone->setPitchBendRange (c.pitchBendRange);

        Voice voice (&part.getChannelState(), zone.get(), c.note, 127);
        EXPECT_NEAR (voice.computeStep (hostRate), baseStep * c.expectedRatio, 1e-12);

        // The block uses that step for all of its samples.
        StereoBlock block (256);
        ASSERT_TRUE (renderInto (voice, block));
        EXPECT_NEAR (voice.getPosition(), 256 * voice.computeStep (hostRate), 1e-9);
    }

    Part part (0, nullptr);
    auto zone = makeZone ({ .frames = 20000, .sampleRate = 44100 });
    EXPECT_EQ (Voice (&part.getChannelState(), zone.get(), 60, 127).computeStep (hostRate), 0.91875);
    zone->setReverse (true);
    EXPECT_EQ (Voice (&part.getChannelState(), zone.get(), 60, 127).computeStep (hostRate), -0.91875);
}

TEST (VoiceTest, StandardWaveEndsInsideABlockAndItsLastFramesStillSound)
{
    auto zone = makeZone ({ .frames = 1000 });
    Voice voice (nullptr, zone.get(), 60, 127);
    StereoBlock block (512);

    ASSERT_TRUE (renderInto (voice, block));
    for (std::uint32_t i = 0; i < 512; ++i)
    {
        ASSERT_EQ (block.left[i], rampLeft (i)) << i;
        ASSERT_EQ (block.right[i], rampRight (i)) << i;
    }

    // Frame 999 is reached at sample 487 of the second block; at 488 the voice
    // ends: frames 512-999 are added, silence after them.
    block.clear();
    EXPECT_FALSE (renderInto (voice, block));
    for (std::uint32_t i = 0; i < 512; ++i)
    {
        ASSERT_EQ (block.left[i], i < 488 ? rampLeft (512 + i) : 0.0f) << i;
        ASSERT_EQ (block.right[i], i < 488 ? rampRight (512 + i) : 0.0f) << i;
    }
    EXPECT_EQ (voice.getPosition(), 1000.0);
    EXPECT_EQ (voice.getControlCounter(), 512u + 488u);
}

TEST (VoiceTest, ASoundShorterThanABlockIsHeardWhateverTheBlockSize)
{
    // A 441-frame one-shot (10 ms) used to play only with blocks shorter than itself.
    for (const std::uint64_t blockSize : { 64u, 256u, 441u, 512u, 2048u })
    {
        auto zone = makeZone ({ .frames = 441 });
        Voice voice (nullptr, zone.get(), 60, 127);
        StereoBlock block (blockSize);
        std::vector<float> played;
        bool alive = true;
        while (alive)
        {
            block.clear();
            alive = renderInto (voice, block);
            played.insert (played.end(), block.left.begin(), block.left.end());
        }
        ASSERT_GE (played.size(), 441u) << blockSize;
        for (std::uint32_t i = 0; i < played.size(); ++i)
            ASSERT_EQ (played[i], i < 441 ? rampLeft (i) : 0.0f) << blockSize << " sample " << i;
    }
}

TEST (VoiceTest, ReversedStandardPlaysFromTheLastFrameDown)
{
    auto zone = makeZone ({ .frames = 300 });
    zone->setReverse (true);
    Voice voice (nullptr, zone.get(), 60, 127);
    EXPECT_EQ (voice.getPosition(), 299.0);

    StereoBlock block (256);
    ASSERT_TRUE (renderInto (voice, block));
    for (std::uint32_t i = 0; i < 256; ++i)
        ASSERT_EQ (block.left[i], rampLeft (299 - i)) << i;
    EXPECT_FALSE (renderInto (voice, block));   // passes below frame 0 in the second block
}

TEST (VoiceTest, LoopWrapsFromTheLoopEndToTheLoopStart)
{
    for (const auto mode : { PlayMode::Loop, PlayMode::LoopUntilRelease })
    {
        auto zone = makeZone ({ .frames = 1000, .loopStart = 100, .loopEnd = 200, .looped = true }, mode);
        Voice voice (nullptr, zone.get(), 60, 127);
        StereoBlock block (512);

        for (int b = 0; b < 3; ++b)
        {
            block.clear();
            ASSERT_TRUE (renderInto (voice, block));
            for (std::uint32_t i = 0; i < 512; ++i)
            {
                const auto n = static_cast<std::uint32_t> (b) * 512 + i;
                const auto expected = n < 200 ? n : 100 + (n - 200) % 100;
                ASSERT_EQ (frameOfLeft (block.left[i]), expected) << "sample " << n;
            }
        }
    }
}

TEST (VoiceTest, LoopsOfWavFilesPlayExactlyTheirFramesWrapAfterWrap)
{
    // A 16-bit mono file whose frame n holds n: the output names every frame read.
    struct Case { const char* name; std::uint32_t frames; std::optional<WavLoop> loop; std::uint32_t first, last; };
    const Case cases[] = {
        { "a loop cut in an editor, mid-wave", 10000, WavLoop { 1000, 8899 }, 1000, 8899 },
        { "a loop ending on the last frame", 1000, WavLoop { 600, 999 }, 600, 999 },
        { "a one-frame loop", 500, WavLoop { 250, 250 }, 250, 250 },
        { "no loop in the file: the whole wave", 700, std::nullopt, 0, 699 },
    };

    TempDirectory directory;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<std::int16_t> ramp (c.frames);
        for (std::uint32_t n = 0; n < c.frames; ++n)
            ramp[n] = static_cast<std::int16_t> (n);
        const auto path = directory.file ("loop.wav");
        writeWav16 (path, 1, 48000, ramp, c.loop);
        auto wave = readWavFile (path);
        ASSERT_NE (wave, nullptr);
        Zone zone ("loop", std::move (wave), 60, 60, 0);
        zone.setPlayMode (PlayMode::Loop);
        Voice voice (nullptr, &zone, 60, 127);

        const std::uint32_t length = c.last - c.first + 1;
        const std::uint32_t total = c.last + 1 + 3 * length + 17;   // into the loop, three passes and a little more
        std::uint32_t n = 0;
        while (n < total)
        {
            StereoBlock block (700);
            ASSERT_TRUE (renderInto (voice, block));
            for (std::uint32_t i = 0; i < block.size() && n < total; ++i, ++n)
            {
                const auto expected = n <= c.last ? n : c.first + (n - c.first) % length;
                ASSERT_EQ (frameOfLeft (block.left[i]), expected) << "sample " << n;
            }
        }
    }
}

TEST (VoiceTest, ReversedLoopWrapsAtTheLoopStart)
{
    auto zone = makeZone ({ .frames = 1000, .loopStart = 100, .loopEnd = 200, .looped = true }, PlayMode::Loop);
    zone->setReverse (true);
    Voice voice (nullptr, zone.get(), 60, 127);
    StereoBlock block (1024);
    ASSERT_TRUE (renderInto (voice, block));

    // 999 down to 101; at 100 the position wraps up by the loop length to 200.
    for (std::uint32_t i = 0; i < 1024; ++i)
    {
        const auto n = static_cast<std::int64_t> (i);
        const auto expected = n < 899 ? 999 - n : 200 - (n - 899) % 100;
        ASSERT_EQ (frameOfLeft (block.left[i]), expected) << "sample " << i;
    }
}

TEST (VoiceTest, LoopUntilReleaseAddsNothingAfterTheNoteOffAndIsDeleted)
{
    Part part (0, nullptr);
    part.addZone (makeZone ({ .frames = 1000, .loopStart = 100, .loopEnd = 200, .looped = true }, PlayMode::LoopUntilRelease));
    Buses buses (1, 512);

    part.noteOn (60, 127);
    EXPECT_FALSE (part.render (buses.table, hostRate, tempo));
    EXPECT_FALSE (buses.blocks[0].isSilent());

    part.noteOff (60);
    buses.blocks[0].clear();
    EXPECT_TRUE (part.render (buses.table, hostRate, tempo));
    EXPECT_TRUE (buses.blocks[0].isSilent());
    EXPECT_EQ (part.getNumVoices(), 0u);
}

TEST (VoiceTest, LoopEndsOnlyWhenTheAmplitudeEnvelopeFinishes)
{
    auto zone = makeZone ({ .frames = 1000, .loopStart = 100, .loopEnd = 200, .looped = true }, PlayMode::Loop);
    zone->getAEG()->setRelease (0.1);   // 0.1 s: 38 steps of 128 samples at 48 kHz
    Voice voice (nullptr, zone.get(), 60, 127);
    StereoBlock block (512);
    for (int b = 0; b < 10; ++b)
        ASSERT_TRUE (renderInto (voice, block));

    voice.noteOff();
    int blocksAfterRelease = 0;
    while (renderInto (voice, block))
        ASSERT_LT (++blocksAfterRelease, 100);
    EXPECT_EQ (blocksAfterRelease, 9);   // 38 steps = 4864 samples: the tenth block finds it Finished
    EXPECT_TRUE (voice.getAEG().isFinished());
}

TEST (VoiceTest, ShotPlaysAtFullLevelWhateverTheAttack)
{
    auto zone = makeZone ({ .frames = 1000 }, PlayMode::Shot);
    zone->getAEG()->setAttack (1.0);   // 10 s
    Voice voice (nullptr, zone.get(), 60, 127);
    StereoBlock block (512);
    ASSERT_TRUE (renderInto (voice, block));
    for (std::uint32_t i = 0; i < 512; ++i)
        ASSERT_EQ (block.left[i], rampLeft (i)) << i;

    // The same zone in Standard rises from nearly nothing.
    zone->setPlayMode (PlayMode::Standard);
    Voice standard (nullptr, zone.get(), 60, 127);
    block.clear();
    ASSERT_TRUE (renderInto (standard, block));
    EXPECT_GT (block.left[511], 0.0f);
    EXPECT_LT (block.left[511], rampLeft (511) * 0.002f);   // four steps of a 10 s attack
}

//==============================================================================
struct GainCase
{
    const char* name;
    float pan;
    double ampMod;        // routed as velocity 127 x amount
    double expectedLeft;  // before gain and AEG
    double expectedRight;
};

TEST (VoiceTest, GainsFollowPanLawAmplitudeModulationGainAndEnvelope)
{
    const GainCase cases[] = {
        { "centre", 0.0f, 0.0, 1.0, 1.0 },
        { "pan +1", 1.0f, 0.0, 0.0, 1.0 },
        { "pan -0.5", -0.5f, 0.0, 1.0, 0.5 },
        { "ampMod -50", 0.0f, -50.0, 0.5, 0.5 },
        { "ampMod +50", 0.0f, 50.0, 1.0, 1.0 },
        { "ampMod +50 restores a panned-away side", 1.0f, 50.0, 0.5, 1.0 },
        { "pan beyond +1 is clamped", 3.0f, 0.0, 0.0, 1.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto zone = makeZone ({ .frames = 5000 });
        zone->setPan (c.pan);
        zone->setGain (0.8f);
        zone->getAEG()->setSustain (0.5);   // full for one step, then 0.5
        if (c.ampMod != 0.0)
            routeSlot (*zone, 0, ModSource::Velocity, ModDestination::Amp, c.ampMod);

        Voice voice (nullptr, zone.get(), 60, 127);
        StereoBlock block (256);   // two evaluations: the AEG reaches its sustain level
        ASSERT_TRUE (renderInto (voice, block));
        ASSERT_EQ (voice.getAEG().getValue(), 0.5);
        EXPECT_EQ (voice.getAmpMod(), c.ampMod);

        const auto [left, right] = voice.computeGains();
        EXPECT_DOUBLE_EQ (left, 0.8f * c.expectedLeft * 0.5);
        EXPECT_DOUBLE_EQ (right, 0.8f * c.expectedRight * 0.5);

        // The last sample of the block used those gains, narrowed to float.
        EXPECT_EQ (block.left[255], rampLeft (255) * 1.0f * static_cast<float> (left));
        EXPECT_EQ (block.right[255], rampRight (255) * 1.0f * static_cast<float> (right));
    }
}

TEST (VoiceTest, VelocityScalesTheSamplesInSinglePrecision)
{
    auto zone = makeZone ({ .frames = 1000 }, PlayMode::Shot);
    Voice voice (nullptr, zone.get(), 60, 64);
    StereoBlock block (64);
    ASSERT_TRUE (renderInto (voice, block));
    const float velocityFactor = 64.0f / 127.0f;
    for (std::uint32_t i = 0; i < 64; ++i)
        ASSERT_EQ (block.left[i], rampLeft (i) * velocityFactor * 1.0f);
}

TEST (VoiceTest, RandomValueIsDrawnAfterTheRandomPhasesInLfoOrder)
{
    auto zone = makeZone ({ .frames = 1000 });
    zone->getLfo (1)->setRandomPhaseEnabled (true);

    for (const unsigned seed : { 1u, 7u, 12345u })
    {
        std::srand (seed);
        const int forLfo2 = nextRandom();
        const int forVoice = nextRandom();

        std::srand (seed);
        Voice voice (nullptr, zone.get(), 60, 100);
        EXPECT_EQ (voice.getLfo (0)->getPhaseOffset(), 0.0);
        EXPECT_EQ (voice.getLfo (1)->getPhaseOffset(), forLfo2 / 32767.0 - std::floor (forLfo2 / 32767.0));
        EXPECT_EQ (voice.getLfo (2)->getPhaseOffset(), 0.0);
        EXPECT_EQ (voice.getRandomValue(), forVoice / 32767.0 * 2.0 - 1.0);
        EXPECT_GE (voice.getRandomValue(), -1.0);
        EXPECT_LE (voice.getRandomValue(), 1.0);
    }
}

TEST (VoiceTest, StartResetsAPooledVoiceCompletely)
{
    auto first = makeZone ({ .frames = 1000, .loopStart = 10, .loopEnd = 20, .looped = true }, PlayMode::Loop);
    routeSlot (*first, 0, ModSource::Velocity, ModDestination::Pan, 40.0);
    auto second = makeZone ({ .frames = 500 });
    second->setReverse (true);

    Voice voice (nullptr, first.get(), 60, 127);
    StereoBlock block (300);
    ASSERT_TRUE (renderInto (voice, block));
    voice.noteOff();
    EXPECT_EQ (voice.getPanMod(), 40.0);

    voice.start (nullptr, second.get(), 61, 90);
    EXPECT_EQ (voice.getZone(), second.get());
    EXPECT_EQ (voice.getNote(), 61);
    EXPECT_EQ (voice.getVelocity(), 90);
    EXPECT_TRUE (voice.isGateOpen());
    EXPECT_EQ (voice.getPosition(), 499.0);
    EXPECT_EQ (voice.getControlCounter(), 0u);
    EXPECT_EQ (voice.getPanMod(), 0.0);
    EXPECT_EQ (voice.getAEG().getStage(), EnvelopeStage::Attack);
    EXPECT_EQ (voice.getAEG().getValue(), 0.0);
    EXPECT_EQ (voice.getLfo (0)->getValue(), 0.0);
    for (const double m : voice.getFilter().getMemory())
        EXPECT_EQ (m, 0.0);
}

namespace
{
    /** Whether the voice's states run exactly the zone's records as they are now. */
    void expectRunsTheZoneRecords (const Voice& voice, const Zone& zone)
    {
        for (const auto& [state, record] : { std::pair { &voice.getAEG(), zone.getAEG() }, std::pair { &voice.getEG2(), zone.getEG2() } })
        {
            EXPECT_EQ (state->getSettings().attack, record->getAttack());
            EXPECT_EQ (state->getSettings().decay, record->getDecay());
            EXPECT_EQ (state->getSettings().sustain, record->getSustain());
            EXPECT_EQ (state->getSettings().release, record->getRelease());
        }
        EXPECT_EQ (voice.getFilter().getType(), zone.getFilter()->getType());
        EXPECT_EQ (voice.getFilter().getSettings().cutoff, zone.getFilter()->getCutoff());
        EXPECT_EQ (voice.getFilter().getSettings().resonance, zone.getFilter()->getResonance());
        for (std::size_t i = 0; i < voice.getNumLfos(); ++i)
        {
            const auto& played = voice.getLfo (i)->getSettings();
            const auto& record = *zone.getLfo (i);
            EXPECT_EQ (played.waveform, record.getWaveform()) << i;
            EXPECT_EQ (played.frequency, record.getFrequency()) << i;
            EXPECT_EQ (played.quantizeenabled, record.isQuantizeEnabled()) << i;
            EXPECT_EQ (voice.getLfo (i)->getSteps(), record.getSteps()) << i;
        }
    }
}

TEST (VoiceTest, ShapingStatesStartFromTheZoneRecordsAndTakeEditsAtTheNextBlock)
{
    auto zone = makeZone ({ .frames = 4000, .loopStart = 1000, .loopEnd = 3000, .looped = true }, PlayMode::Loop);
    auto& aeg = *zone->getAEG();
    aeg.setAttack (0.2);
    aeg.setDecay (0.3);
    aeg.setSustain (0.6);
    aeg.setRelease (0.4);
    zone->getEG2()->setAttack (0.05);
    zone->getEG2()->setSustain (0.25);
    auto& filter = *zone->getFilter();
    filter.setType (FilterType::LowPass);
    filter.setCutoff (0.3);
    filter.setResonance (0.4);
    zone->getLfo (0)->setFrequency (3.0);
    zone->getLfo (2)->setWaveform (LfoWaveform::Custom);
    zone->getLfo (2)->setSteps ({ 0.5, -0.25, 1.0 });
    zone->getLfo (2)->setQuantizeEnabled (true);
    routeSlot (*zone, 0, ModSource::LFO1, ModDestination::FilterCutoff, 1.0);

    // A pooled voice that played another zone first: nothing of that run is left.
    auto other = makeZone ({ .frames = 4000, .loopStart = 1000, .loopEnd = 3000, .looped = true }, PlayMode::Loop);
    other->getFilter()->setType (FilterType::HighPass);
    other->getAEG()->setSustain (0.1);
    other->getLfo (2)->setSteps ({ 0.75 });
    routeSlot (*other, 0, ModSource::Velocity, ModDestination::FilterResonance, 30.0);
    Voice voice (nullptr, other.get(), 60, 127);
    StereoBlock block (300);
    ASSERT_TRUE (renderInto (voice, block));
    ASSERT_NE (voice.getFilter().getMemory(), FilterState::Memory {});
    ASSERT_EQ (voice.getFilter().getResonanceMod(), 30.0);

    voice.start (nullptr, zone.get(), 60, 127);
    expectRunsTheZoneRecords (voice, *zone);
    EXPECT_EQ (voice.getFilter().getMemory(), FilterState::Memory {});
    EXPECT_EQ (voice.getFilter().getCutoffMod(), 0.0);
    EXPECT_EQ (voice.getFilter().getResonanceMod(), 0.0);
    EXPECT_EQ (voice.getEG2().getStage(), EnvelopeStage::Attack);

    // Edits while it sounds arrive at its next block, and only then; what runs goes on.
    StereoBlock first (256);
    ASSERT_TRUE (renderInto (voice, first));
    const auto rising = voice.getAEG().getValue();
    ASSERT_EQ (voice.getAEG().getStage(), EnvelopeStage::Attack);
    ASSERT_GT (rising, 0.0);
    aeg.setSustain (0.9);
    aeg.setAttack (0.25);
    zone->getEG2()->setRelease (0.7);
    filter.setType (FilterType::HighPass);
    filter.setCutoff (0.8);
    zone->getLfo (0)->setWaveform (LfoWaveform::Sine);
    zone->getLfo (2)->setStep (1, 0.125);
    EXPECT_EQ (voice.getAEG().getSettings().sustain, 0.6);
    EXPECT_EQ (voice.getFilter().getSettings().cutoff, 0.3);
    EXPECT_EQ (voice.getLfo (0)->getSettings().waveform, LfoWaveform::Triangle);

    StereoBlock next (1);
    ASSERT_TRUE (renderInto (voice, next));
    expectRunsTheZoneRecords (voice, *zone);
    EXPECT_EQ (voice.getAEG().getStage(), EnvelopeStage::Attack);
    EXPECT_GT (voice.getAEG().getValue(), rising);   // still rising: not started again
    EXPECT_NE (voice.getFilter().getMemory(), FilterState::Memory {});
    EXPECT_NE (voice.getFilter().getCutoffMod(), 0.0);
}

//==============================================================================
// Waves and loops that would lead the voice's position outside the wave. Every
// read must stay on frames 0 … frame count - 1 (the ramp tells which frame was
// read) and loop voices must keep playing; run these under AddressSanitizer.
struct BadLoopCase
{
    const char* name;
    std::uint32_t frames;
    std::int64_t loopStart;
    std::int64_t loopEnd;
    std::uint32_t waveRate;   // sets the step: waveRate / 48000 frames per sample
    bool reversed;
    std::int64_t settledLow;  // after two blocks every frame read lies in this range
    std::int64_t settledHigh;
};

TEST (VoiceTest, LoopsThatCannotHoldThePositionNeverReadOutsideTheWave)
{
    const BadLoopCase cases[] = {
        { "empty loop", 1000, 500, 500, 48000, false, 999, 999 },
        { "inverted loop", 1000, 600, 300, 48000, false, 999, 999 },
        { "inverted loop reversed", 1000, 600, 300, 48000, true, 0, 0 },
        { "one frame, no loop", 1, 0, 0, 48000, false, 0, 0 },
        { "step longer than the loop", 1000, 100, 110, 48000 * 37, false, 100, 109 },
        { "step longer than the loop, reversed", 1000, 100, 110, 48000 * 37, true, 101, 110 },
        { "step of a whole wave per sample", 1000, 0, 999, 48000 * 5000, false, 0, 998 },
        { "loop at the last frame", 1000, 998, 999, 48000 * 3, false, 998, 998 },
    };

    for (const auto mode : { PlayMode::Loop, PlayMode::LoopUntilRelease })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            auto zone = makeZone ({ .frames = c.frames, .sampleRate = c.waveRate, .loopStart = c.loopStart, .loopEnd = c.loopEnd, .looped = true }, mode);
            zone->setReverse (c.reversed);

            Voice fast (nullptr, zone.get(), 60, 127);
            Voice reference (nullptr, zone.get(), 60, 127);
            StereoBlock fastBlock (512);
            StereoBlock referenceBlock (512);

            for (int b = 0; b < 20; ++b)
            {
                fastBlock.clear();
                referenceBlock.clear();
                ASSERT_TRUE (renderInto (fast, fastBlock));
                ASSERT_TRUE (reference.renderReference (referenceBlock.l(), referenceBlock.r(), 512, hostRate, tempo));
                ASSERT_EQ (fastBlock.left, referenceBlock.left);

                for (std::size_t i = 0; i < 512; ++i)
                {
                    const auto frame = frameOfLeft (fastBlock.left[i]);
                    ASSERT_GE (frame, 0) << "block " << b << " sample " << i;
                    ASSERT_LT (frame, c.frames);
                    if (b > 1)
                    {
                        ASSERT_GE (frame, c.settledLow) << "block " << b << " sample " << i;
                        ASSERT_LE (frame, c.settledHigh) << "block " << b << " sample " << i;
                    }
                }
            }
        }
}

TEST (VoiceTest, WaveWithoutFramesEndsOneShotsAtOnceAndKeepsLoopsSilent)
{
    for (const bool reversed : { false, true })
    {
        SCOPED_TRACE (reversed ? "reversed" : "forward");
        for (const auto mode : { PlayMode::Standard, PlayMode::Shot, PlayMode::Loop, PlayMode::LoopUntilRelease })
        {
            auto zone = makeZone ({ .frames = 0 }, mode);
            zone->setReverse (reversed);
            Voice voice (nullptr, zone.get(), 60, 127);
            EXPECT_EQ (voice.getPosition(), reversed ? -1.0 : 0.0);

            StereoBlock block (256);
            const bool loops = mode == PlayMode::Loop || mode == PlayMode::LoopUntilRelease;
            EXPECT_EQ (renderInto (voice, block), loops);
            EXPECT_TRUE (block.isSilent());

            Voice reference (nullptr, zone.get(), 60, 127);
            EXPECT_EQ (reference.renderReference (block.l(), block.r(), 256, hostRate, tempo), loops);
        }
    }
}

TEST (VoiceTest, WaveWithoutConverterPlaysSilence)
{
    auto zone = makeZone ({ .frames = 400, .channels = 1, .bits = 12 });
    ASSERT_EQ (zone->getWave()->getConverter(), nullptr);
    Voice voice (nullptr, zone.get(), 60, 127);
    StereoBlock block (256);
    EXPECT_TRUE (renderInto (voice, block));
    EXPECT_TRUE (block.isSilent());
}

//==============================================================================
// The block render takes shortcuts (whole control periods at fixed gains,
// per-format readers, no arithmetic for the switched-off filter); the plain
// per-sample render is the yardstick, and the two must agree bit for bit.
struct ExactnessSetup
{
    PlayMode mode;
    bool reversed;
    std::uint16_t channels;
    std::uint16_t bits;
    FilterType filter;
    bool modulated;
    std::int64_t loopEnd;
    float pan;
};

std::string describe (const ExactnessSetup& s)
{
    return std::string (Zone::playModeName (static_cast<std::int32_t> (s.mode))) + (s.reversed ? " reversed" : "")
           + " ch" + std::to_string (s.channels) + " " + std::to_string (s.bits) + "-bit "
           + filterTypeName (s.filter) + (s.modulated ? " modulated" : "") + " loop end " + std::to_string (s.loopEnd)
           + " pan " + std::to_string (s.pan);
}

void expectBitIdentical (const std::vector<float>& a, const std::vector<float>& b)
{
    ASSERT_EQ (a.size(), b.size());
    ASSERT_EQ (std::memcmp (a.data(), b.data(), a.size() * sizeof (float)), 0);
}

TEST (VoiceTest, BlockRenderMatchesThePlainPerSampleRenderBitForBit)
{
    const std::uint64_t blockSizes[] = { 512, 1, 127, 128, 300, 7, 1000, 129, 64, 2, 513 };
    int combinations = 0;

    for (const auto mode : { PlayMode::Standard, PlayMode::Loop, PlayMode::Shot, PlayMode::LoopUntilRelease })
        for (const bool reversed : { false, true })
            for (const std::uint16_t channels : { 1, 2 })
                for (const std::uint16_t bits : { 8, 16, 24, 32 })
                    for (const auto filterType : { FilterType::None, FilterType::LowPass, FilterType::HighPass })
                        for (const bool modulated : { false, true })
                            for (const std::int64_t loopEnd : { 2000, 3000 })   // mid-wave, and through the last frame
                                // Off centre, and at the centre (a mono wave the same on both sides
                                // until the modulated pan moves it away within a block).
                                for (const float pan : { -0.3f, 0.0f })
                        {
                            const ExactnessSetup setup { mode, reversed, channels, bits, filterType, modulated, loopEnd, pan };
                            SCOPED_TRACE (describe (setup));
                            ++combinations;

                            auto zone = makeZone ({ .frames = 3000, .sampleRate = 44100, .channels = channels, .bits = bits,
                                                    .loopStart = 1000, .loopEnd = loopEnd, .looped = true }, mode);
                            zone->setReverse (reversed);
                            zone->setPan (pan);
                            zone->setGain (0.7f);
                            zone->getFilter()->setType (filterType);
                            zone->getFilter()->setCutoff (0.3);
                            zone->getFilter()->setResonance (0.6);
                            zone->getAEG()->setAttack (0.05);
                            zone->getAEG()->setDecay (0.1);
                            zone->getAEG()->setSustain (0.6);
                            zone->getAEG()->setRelease (0.08);
                            if (modulated)
                            {
                                zone->getLfo (0)->setFrequency (7.0);
                                zone->getLfo (1)->setWaveform (LfoWaveform::Sine);
                                zone->getLfo (1)->setFrequency (3.0);
                                routeSlot (*zone, 0, ModSource::LFO1, ModDestination::Pitch, 2.0);
                                routeSlot (*zone, 1, ModSource::AEG, ModDestination::Amp, -30.0);
                                routeSlot (*zone, 2, ModSource::LFO2, ModDestination::Pan, 60.0);
                                routeSlot (*zone, 3, ModSource::EG2, ModDestination::FilterCutoff, 1.5);
                                routeSlot (*zone, 4, ModSource::LFO1, ModDestination::FilterResonance, 40.0, ModSource::Velocity);
                            }

                            Part part (0, nullptr);
                            std::srand (3);
                            Voice fast (&part.getChannelState(), zone.get(), 67, 101);
                            std::srand (3);
                            Voice reference (&part.getChannelState(), zone.get(), 67, 101);

                            for (std::size_t b = 0; b < 24; ++b)
                            {
                                const auto count = blockSizes[b % std::size (blockSizes)];
                                if (b == 14)
                                {
                                    fast.noteOff();
                                    reference.noteOff();
                                }
                                part.setPitchBend (b % 3 == 0 ? 0.25 : -0.1);

                                StereoBlock fastBlock (count);
                                StereoBlock referenceBlock (count);
                                const bool fastAlive = renderInto (fast, fastBlock);
                                const bool referenceAlive = reference.renderReference (referenceBlock.l(), referenceBlock.r(), count, hostRate, tempo);

                                ASSERT_EQ (fastAlive, referenceAlive) << "block " << b;
                                expectBitIdentical (fastBlock.left, referenceBlock.left);
                                expectBitIdentical (fastBlock.right, referenceBlock.right);
                                ASSERT_EQ (fast.getPosition(), reference.getPosition()) << "block " << b;
                                ASSERT_EQ (fast.getControlCounter(), reference.getControlCounter()) << "block " << b;
                                ASSERT_EQ (fast.getFilter().getMemory(), reference.getFilter().getMemory()) << "block " << b;
                                if (! fastAlive)
                                    break;
                            }
                        }

    EXPECT_EQ (combinations, 4 * 2 * 2 * 4 * 3 * 2 * 2 * 2);
}

/* The block render reads runs of samples without a test wherever no wrap or
   end can fall among them, counting on the rounding of the position. Loops of
   a frame or two, steps that are not binary fractions (their sums round), a
   step of the loop's exact length, steps a hair either side of one frame, and
   ends reached after many roundings: every wrap and every end must fall on
   the sample the per-sample render puts it on. */
TEST (VoiceTest, ReadsWithoutATestStopExactlyWhereTheTestedReadWould)
{
    struct StretchCase
    {
        const char* name;
        PlayMode mode;
        bool reversed;
        std::uint32_t waveRate;   // against the host's 48000: the step
        float detune;             // cents
        std::int64_t loopStart;
        std::int64_t loopEnd;
    };
    const StretchCase cases[] = {
        { "loop of one frame", PlayMode::Loop, false, 48000, 0.0f, 500, 501 },
        { "loop of two frames, step 0.1", PlayMode::Loop, false, 4800, 0.0f, 500, 502 },
        { "loop of three frames, step 1.5", PlayMode::Loop, false, 72000, 0.0f, 500, 503 },
        { "step of the loop's length", PlayMode::Loop, false, 96000, 0.0f, 500, 502 },
        { "step a hair above one frame", PlayMode::Loop, false, 48000, 1e-4f, 100, 1100 },
        { "step a hair below one frame", PlayMode::Loop, false, 48000, -1e-4f, 100, 1100 },
        { "step 0.3, loop to the last frame", PlayMode::Loop, false, 14400, 0.0f, 1000, 3000 },
        { "reversed, step 0.7", PlayMode::Loop, true, 33600, 0.0f, 1000, 1010 },
        { "reversed loop of one frame", PlayMode::LoopUntilRelease, true, 48000, 0.0f, 700, 701 },
        { "one-shot, step 0.1, to the end", PlayMode::Standard, false, 4800, 3.0f, 0, 0 },
        { "one-shot reversed, step 0.9", PlayMode::Shot, true, 43200, -7.0f, 0, 0 },
        { "one-shot, a far too small step", PlayMode::Shot, false, 1, -1200.0f, 0, 0 },
    };
    const std::uint64_t blockSizes[] = { 1000, 3, 128, 257, 64 };

    // On the AVX2 path (where the processor has it) and on the baseline one.
    for (const bool baseline : { false, true })
    for (const auto& c : cases)
        for (const float pan : { 0.0f, 0.4f })
            for (const std::uint16_t channels : { 1, 2 })
        {
            std::optional<BaselineScope> baselineOnly;
            if (baseline)
                baselineOnly.emplace();
            SCOPED_TRACE (std::string (c.name) + (pan == 0.0f ? ", centre" : ", off centre") + (channels == 1 ? ", mono" : ", stereo")
                          + (baseline ? ", baseline" : ""));
            auto zone = makeZone ({ .frames = 3000, .sampleRate = c.waveRate, .channels = channels,
                                    .loopStart = c.loopStart, .loopEnd = c.loopEnd, .looped = c.loopEnd > 0 }, c.mode);
            zone->setReverse (c.reversed);
            zone->setDetune (c.detune);
            zone->setPan (pan);
            zone->getFilter()->setType (FilterType::LowPass);

            Voice fast (nullptr, zone.get(), 60, 100);
            Voice reference (nullptr, zone.get(), 60, 100);
            for (std::size_t b = 0; b < 200; ++b)
            {
                const auto count = blockSizes[b % std::size (blockSizes)];
                StereoBlock fastBlock (count);
                StereoBlock referenceBlock (count);
                const bool fastAlive = renderInto (fast, fastBlock);
                ASSERT_EQ (fastAlive, reference.renderReference (referenceBlock.l(), referenceBlock.r(), count, hostRate, tempo))
                    << "block " << b;
                expectBitIdentical (fastBlock.left, referenceBlock.left);
                expectBitIdentical (fastBlock.right, referenceBlock.right);
                ASSERT_EQ (fast.getPosition(), reference.getPosition()) << "block " << b;
                if (! fastAlive)
                    break;
            }
        }
}

TEST (VoiceTest, BlockRenderFollowsPlayModeChangesBetweenBlocks)
{
    // Switching the mode of a sounding voice gives the same course in both
    // renders, including a Loop turning into Standard inside its loop.
    auto zone = makeZone ({ .frames = 3000, .loopStart = 100, .loopEnd = 200, .looped = true }, PlayMode::Loop);
    Voice fast (nullptr, zone.get(), 60, 127);
    Voice reference (nullptr, zone.get(), 60, 127);
    const PlayMode modes[] = { PlayMode::Loop, PlayMode::Shot, PlayMode::LoopUntilRelease, PlayMode::Standard, PlayMode::Loop };

    for (int b = 0; b < 12; ++b)
    {
        zone->setPlayMode (modes[b % std::size (modes)]);
        StereoBlock fastBlock (333);
        StereoBlock referenceBlock (333);
        const bool fastAlive = renderInto (fast, fastBlock);
        ASSERT_EQ (fastAlive, reference.renderReference (referenceBlock.l(), referenceBlock.r(), 333, hostRate, tempo));
        expectBitIdentical (fastBlock.left, referenceBlock.left);
        if (! fastAlive)
            break;
    }
}

} // namespace

namespace
{
    struct NonFiniteCase
    {
        const char* name;
        std::function<void (Zone&)> configure;
        bool audible;   // the guard keeps the sound, not only finite samples
    };
}

TEST (VoiceTest, ValuesTheEngineComputesNeverPutNonFiniteSamplesOut)
{
    constexpr double huge = 3.0e38;
    const NonFiniteCase cases[] = {
        { "an LFO synced to 0 beats (rate tempo / 0) on pitch and amplitude", [] (Zone& zone)
          {
              zone.getLfo (0)->setSyncEnabled (true);
              zone.getLfo (0)->setSyncBeats (0.0);
              zone.getLfo (0)->setWaveform (LfoWaveform::Sine);
              routeSlot (zone, 0, ModSource::LFO1, ModDestination::Pitch, 12.0);
              routeSlot (zone, 1, ModSource::LFO1, ModDestination::Amp, 50.0);
          }, true },
        { "cutoff 0 raised by thousands of octaves (inf × 0)", [] (Zone& zone)
          {
              zone.getFilter()->setType (FilterType::LowPass);
              zone.getFilter()->setCutoff (0.0);
              routeSlot (zone, 0, ModSource::Velocity, ModDestination::FilterCutoff, 5000.0);
          }, false },
        { "opposite huge amounts cubed (inf - inf) on every destination", [] (Zone& zone)
          {
              zone.getFilter()->setType (FilterType::HighPass);
              std::size_t slot = 0;
              for (const auto destination : { ModDestination::Pan, ModDestination::Amp })
              {
                  routeSlot (zone, slot++, ModSource::Velocity, destination, huge, ModSource::None, ModMathFunction::Cube);
                  routeSlot (zone, slot++, ModSource::Velocity, destination, -huge, ModSource::None, ModMathFunction::Cube);
              }
              routeSlot (zone, 4, ModSource::Gate, ModDestination::FilterResonance, huge, ModSource::LFO2, ModMathFunction::Cube);
              zone.getLfo (1)->setSteps ({ 0.0 });
              zone.getLfo (1)->setWaveform (LfoWaveform::Custom);
          }, true },
        { "huge custom steps times a huge amount (inf × 0)", [] (Zone& zone)
          {
              zone.getLfo (0)->setWaveform (LfoWaveform::Custom);
              zone.getLfo (0)->setSteps ({ 1.0e308, 0.0 });
              routeSlot (zone, 0, ModSource::LFO1, ModDestination::Pan, huge, ModSource::AbsNote, ModMathFunction::Square);
              routeSlot (zone, 1, ModSource::LFO1, ModDestination::Pan, -huge, ModSource::AbsNote, ModMathFunction::Square);
          }, true },
        { "a gain and a sustain near the float's limit", [] (Zone& zone)
          {
              zone.setGain (3.4e38f);
              zone.getAEG()->setSustain (huge);
          }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Part part (0, nullptr);
        auto zone = makeZone ({ .frames = 4000, .loopStart = 100, .loopEnd = 3000, .looped = true }, PlayMode::Loop);
        c.configure (*zone);
        Voice voice (&part.getChannelState(), zone.get(), 64, 100);

        bool heard = false;
        for (int b = 0; b < 40; ++b)
        {
            StereoBlock block (512);
            ASSERT_TRUE (renderInto (voice, block));
            for (std::size_t i = 0; i < block.left.size(); ++i)
            {
                ASSERT_TRUE (std::isfinite (block.left[i]) && std::isfinite (block.right[i])) << "block " << b << " sample " << i;
                heard = heard || block.left[i] != 0.0f;
            }
        }
        if (c.audible)
        {
            EXPECT_TRUE (heard);
        }
    }
}
