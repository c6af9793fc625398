#include "engine/zone/ModMatrix.h"
#include "engine/model/Part.h"
#include "engine/voice/Voice.h"
#include "engine/zone/Zone.h"
#include "support/TestZones.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

using namespace SamplerEngine;
using namespace TestSupport;

namespace
{

constexpr double hostRate = 48000.0;
constexpr double tempo = 120.0;
constexpr double controlStep = 128.0 / hostRate;

/** Renders `samples` samples of the voice into a throw-away block. */
bool play (Voice& voice, std::uint64_t samples)
{
    StereoBlock block (samples);
    return voice.render (block.l(), block.r(), samples, hostRate, tempo);
}

std::unique_ptr<Zone> loopZone()
{
    return makeZone ({ .frames = 4000, .loopStart = 1000, .loopEnd = 3000, .looped = true }, PlayMode::Loop);
}

/** What LFO `index` of a voice of the zone reads after `steps` control steps. */
double lfoAfter (const Zone& zone, std::size_t index, int steps)
{
    LfoState lfo;
    lfo.startFrom (*zone.getLfo (index));
    for (int i = 0; i < steps; ++i)
        lfo.step (controlStep, tempo);
    return lfo.getValue();
}

//==============================================================================
TEST (ModulationTest, EvaluatesOnTheFirstSampleAndEvery128Samples)
{
    auto zone = loopZone();
    Voice voice (nullptr, zone.get(), 60, 127);

    std::vector<int> evaluatedAt;
    for (int sample = 0; sample < 600; ++sample)
        if (voice.evaluateModulation (hostRate, tempo))
            evaluatedAt.push_back (sample);

    EXPECT_EQ (evaluatedAt, (std::vector<int> { 0, 128, 256, 384, 512 }));
    EXPECT_EQ (voice.getControlCounter(), 600u);
}

TEST (ModulationTest, WithoutEnabledSlotsNothingIsWrittenButGeneratorsStep)
{
    auto withDefaults = loopZone();
    auto withoutMatrix = loopZone();
    withoutMatrix->setModMatrix (nullptr);
    auto disabled = loopZone();
    routeSlot (*disabled, 0, ModSource::Velocity, ModDestination::Pitch, 5.0);
    disabled->getModMatrix()->getSlot (0)->setEnabled (false);

    for (auto* zone : { withDefaults.get(), withoutMatrix.get(), disabled.get() })
    {
        zone->getEG2()->setAttack (0.1);
        Voice voice (nullptr, zone, 60, 127);
        ASSERT_TRUE (play (voice, 300));   // three evaluations

        EXPECT_EQ (voice.getPitchMod(), 0.0);
        EXPECT_EQ (voice.getPanMod(), 0.0);
        EXPECT_EQ (voice.getAmpMod(), 0.0);
        EXPECT_EQ (voice.getFilter().getCutoffMod(), 0.0);
        EXPECT_EQ (voice.getFilter().getResonanceMod(), 0.0);
        EXPECT_EQ (voice.getAEG().getValue(), 1.0);
        EXPECT_DOUBLE_EQ (voice.getEG2().getValue(), 3 * controlStep / 0.1);
        EXPECT_EQ (voice.getLfo (0)->getValue(), lfoAfter (*zone, 0, 3));
    }
}

//==============================================================================
struct RoutingCase
{
    const char* name;
    ModSource source;
    ModSource modificator;
    ModMathFunction function;
    double amount;
    ModDestination destination;
    std::int32_t velocity;
    double expected;   // the destination value after the first evaluation
};

double destinationValue (const Voice& voice, ModDestination destination)
{
    switch (destination)
    {
        case ModDestination::FilterCutoff:    return voice.getFilter().getCutoffMod();
        case ModDestination::FilterResonance: return voice.getFilter().getResonanceMod();
        case ModDestination::Pitch:           return voice.getPitchMod();
        case ModDestination::Pan:             return voice.getPanMod();
        case ModDestination::Amp:             return voice.getAmpMod();
        default:                              return 0.0;
    }
}

TEST (ModulationTest, SlotScalesTheSourceThenAppliesItsMathFunction)
{
    const auto id = ModMathFunction::Identity;
    const RoutingCase cases[] = {
        { "velocity 127 is 1.0", ModSource::Velocity, ModSource::None, id, 3.0, ModDestination::Pitch, 127, 3.0 },
        { "velocity 64", ModSource::Velocity, ModSource::None, id, 1.0, ModDestination::Pan, 64, 64.0 / 127.0 },
        { "1-x with amount 0", ModSource::Velocity, ModSource::None, ModMathFunction::OneMinus, 0.0, ModDestination::Pitch, 127, 1.0 },
        { "+-->+ of 12", ModSource::Velocity, ModSource::None, ModMathFunction::BipolarToUnipolar, 12.0, ModDestination::Amp, 127, 6.5 },
        { "+->+- of the AEG at its start", ModSource::AEG, ModSource::None, ModMathFunction::UnipolarToBipolar, 1.0, ModDestination::Pan, 127, -1.0 },
        { "velocity as modificator", ModSource::AbsNote, ModSource::Velocity, id, 2.0, ModDestination::FilterCutoff, 64, (64.0 / 127.0 * (60.0 / 127.0)) * 2.0 },
        { "gate open", ModSource::Gate, ModSource::None, id, 40.0, ModDestination::FilterResonance, 127, 40.0 },
        { "source outside the list reads 0", static_cast<ModSource> (99), ModSource::None, ModMathFunction::OneMinus, 5.0, ModDestination::Pitch, 127, 1.0 },
        { "modificator outside the list reads 1", ModSource::Velocity, static_cast<ModSource> (0), id, 2.0, ModDestination::Pitch, 127, 2.0 },
        { "math function outside the list acts as x", ModSource::Velocity, ModSource::None, static_cast<ModMathFunction> (42), 2.0, ModDestination::Pitch, 127, 2.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto zone = loopZone();
        routeSlot (*zone, 2, c.source, c.destination, c.amount, c.modificator, c.function);
        Voice voice (nullptr, zone.get(), 60, c.velocity);
        ASSERT_TRUE (play (voice, 1));
        EXPECT_DOUBLE_EQ (destinationValue (voice, c.destination), c.expected);
    }
}

TEST (ModulationTest, DestinationsBeyondAmpAreWrittenNowhere)
{
    auto zone = loopZone();
    routeSlot (*zone, 0, ModSource::Velocity, static_cast<ModDestination> (7), 50.0);
    Voice voice (nullptr, zone.get(), 60, 127);
    ASSERT_TRUE (play (voice, 1));
    for (const auto destination : allModDestinations())
        EXPECT_EQ (destinationValue (voice, destination), 0.0);
}

TEST (ModulationTest, SlotsToOneDestinationAddUp)
{
    auto zone = loopZone();
    routeSlot (*zone, 0, ModSource::AEG, ModDestination::Amp, -50.0);
    routeSlot (*zone, 3, ModSource::Velocity, ModDestination::Amp, 20.0);
    Voice voice (nullptr, zone.get(), 60, 100);

    ASSERT_TRUE (play (voice, 1));   // reads the AEG at 0.0, before its first step
    EXPECT_DOUBLE_EQ (voice.getAmpMod(), 20.0 * 100.0 / 127.0);
    ASSERT_TRUE (play (voice, 128));   // the AEG is at 1.0 now
    EXPECT_DOUBLE_EQ (voice.getAmpMod(), -50.0 + 20.0 * 100.0 / 127.0);
}

TEST (ModulationTest, FirstEvaluationReadsTheEnvelopesBeforeTheirFirstStep)
{
    auto zone = loopZone();
    routeSlot (*zone, 0, ModSource::AEG, ModDestination::Pitch, 1.0);
    routeSlot (*zone, 1, ModSource::EG2, ModDestination::Pan, 1.0);
    Voice voice (nullptr, zone.get(), 60, 127);

    ASSERT_TRUE (play (voice, 1));
    EXPECT_EQ (voice.getPitchMod(), 0.0);
    EXPECT_EQ (voice.getPanMod(), 0.0);
    EXPECT_EQ (voice.getAEG().getValue(), 1.0);   // stepped after being read
    EXPECT_EQ (voice.getEG2().getValue(), 1.0);

    ASSERT_TRUE (play (voice, 128));
    EXPECT_EQ (voice.getPitchMod(), 1.0);
    EXPECT_EQ (voice.getPanMod(), 1.0);
}

TEST (ModulationTest, LfoToPitchMovesTheStepFromTheNextBlockOn)
{
    auto zone = loopZone();
    zone->getLfo (0)->setFrequency (5.0);
    routeSlot (*zone, 0, ModSource::LFO1, ModDestination::Pitch, 12.0);
    Voice voice (nullptr, zone.get(), 60, 127);
    const double baseStep = voice.computeStep (hostRate);
    ASSERT_EQ (baseStep, 1.0);

    // Two evaluations in the first block: the second routes the LFO's first step.
    ASSERT_TRUE (play (voice, 256));
    EXPECT_EQ (voice.getPosition(), 256.0);   // the whole block at the block's step
    const double pitch = lfoAfter (*zone, 0, 1) * 12.0;
    ASSERT_NE (pitch, 0.0);
    EXPECT_DOUBLE_EQ (voice.getPitchMod(), pitch);

    const double step = voice.computeStep (hostRate);
    EXPECT_DOUBLE_EQ (step, std::pow (2.0, pitch / 12.0));
    ASSERT_TRUE (play (voice, 100));   // its evaluation at the first sample does not change the block's step
    EXPECT_NEAR (voice.getPosition(), 256.0 + 100 * step, 1e-9);
}

TEST (ModulationTest, ModWheelAsModificatorScalesTheVibrato)
{
    for (const double wheel : { 0.0, 0.5, 1.0 })
    {
        SCOPED_TRACE (wheel);
        Part part (0, nullptr);
        part.setController (1, wheel);
        auto zone = loopZone();
        routeSlot (*zone, 0, ModSource::LFO1, ModDestination::Pitch, 1.0, ModSource::ModWheel);
        Voice voice (&part.getChannelState(), zone.get(), 60, 127);

        for (int evaluation = 1; evaluation <= 4; ++evaluation)
        {
            ASSERT_TRUE (play (voice, evaluation == 1 ? 1 : 128));
            EXPECT_DOUBLE_EQ (voice.getPitchMod(), wheel * lfoAfter (*zone, 0, evaluation - 1));
        }
    }
}

TEST (ModulationTest, DisablingTheOnlySlotKeepsTheLastValue)
{
    auto zone = loopZone();
    routeSlot (*zone, 0, ModSource::LFO1, ModDestination::Pan, 30.0);
    Voice voice (nullptr, zone.get(), 60, 127);
    ASSERT_TRUE (play (voice, 129 + 128));
    const double last = voice.getPanMod();
    ASSERT_NE (last, 0.0);

    zone->getModMatrix()->getSlot (0)->setEnabled (false);
    ASSERT_TRUE (play (voice, 1000));
    EXPECT_EQ (voice.getPanMod(), last);

    Voice fresh (nullptr, zone.get(), 60, 127);
    ASSERT_TRUE (play (fresh, 300));
    EXPECT_EQ (fresh.getPanMod(), 0.0);
}

//==============================================================================
// An LFO's value is computed when first read, not at its step (Random and
// Custom excepted). A slot that starts reading an LFO mid-note must still get
// exactly what the LFO read right after its step gives, even when the LFO's
// waveform and steps were edited between that step and the read, or while
// nothing read it.
struct LateReadCase
{
    const char* name;
    LfoWaveform shape;
    double frequency;
    double delaySecs;
    double fadeInSecs;
    bool once;
    bool randomPhase;
    LfoWaveform editedTo;   // three blocks before the first read, and back at it
};

void configure (LfoSettings& lfo, const LateReadCase& c)
{
    lfo.setWaveform (c.shape);
    lfo.setFrequency (c.frequency);
    lfo.setDelaySecs (c.delaySecs);
    lfo.setFadeInSecs (c.fadeInSecs);
    lfo.setOnceEnabled (c.once);
    lfo.setRandomPhaseEnabled (c.randomPhase);
    lfo.setSteps ({ 0.3, -0.71, 0.5, 1.0, -0.2 });
    lfo.setQuantizeEnabled (true);
    lfo.setQuantize (7);
}

/** The edits before the first read: the waveform, and the step list a Custom value reads. */
void edit (LfoSettings& lfo, const LateReadCase& c, int block, int firstRead)
{
    if (block == firstRead - 3)
    {
        lfo.setWaveform (c.editedTo);
        lfo.setSteps ({ -0.9, 0.6 });
    }
    else if (block == firstRead)
    {
        lfo.setWaveform (c.shape);
        lfo.setSteps ({ 0.4, -0.35, 0.8 });
    }
}

TEST (ModulationTest, ASlotThatStartsReadingAnLfoMidNoteGetsWhatItsLastStepMade)
{
    const auto noWaveform = static_cast<LfoWaveform> (8);
    const LateReadCase cases[] = {
        { "sine, edited to triangle", LfoWaveform::Sine, 11.0, 0.0, 0.0, false, false, LfoWaveform::Triangle },
        { "triangle after a delay, fading in", LfoWaveform::Triangle, 11.0, 0.05, 0.4, false, true, LfoWaveform::Sine },
        { "pulse, edited to custom", LfoWaveform::Pulse, 11.0, 0.0, 0.0, false, false, LfoWaveform::Custom },
        { "rectangle once", LfoWaveform::Rectangle, 1.5, 0.0, 0.0, true, false, LfoWaveform::Sawtooth },
        { "sawtooth fading in, edited to random", LfoWaveform::Sawtooth, 11.0, 0.0, 0.3, false, true, LfoWaveform::Random },
        { "random fading in, its draws made while nothing reads it", LfoWaveform::Random, 11.0, 0.0, 0.6, false, true, LfoWaveform::Random },
        { "custom, edited to pulse", LfoWaveform::Custom, 11.0, 0.0, 0.0, false, false, LfoWaveform::Pulse },
        { "custom, its steps edited", LfoWaveform::Custom, 11.0, 0.0, 0.0, false, false, LfoWaveform::Custom },
        { "sine fading in, edited to no waveform", LfoWaveform::Sine, 11.0, 0.0, 0.5, false, false, noWaveform },
    };
    constexpr int blocks = 200;   // of one evaluation each: six cycles at 11 Hz
    constexpr int firstRead = 90;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto zone = loopZone();
        configure (*zone->getLfo (0), c);
        routeSlot (*zone, 0, ModSource::LFO1, ModDestination::Pitch, 1.0);
        auto* slot = zone->getModMatrix()->getSlot (0);
        slot->setEnabled (false);

        std::srand (5);
        Voice voice (nullptr, zone.get(), 60, 127);
        std::vector<double> heard;
        for (int block = 0; block < blocks; ++block)
        {
            edit (*zone->getLfo (0), c, block, firstRead);
            if (block == firstRead)
                slot->setEnabled (true);
            ASSERT_TRUE (play (voice, 128));
            heard.push_back (voice.getPitchMod());   // the LFO times 1: the value itself
        }

        // The same LFO read right after every step; the voice's evaluation in
        // block b reads the value of the step of block b - 1.
        LfoSettings settings;
        configure (settings, c);
        std::srand (5);
        LfoState model;
        model.startFrom (settings);
        std::rand();   // the voice's own random value, drawn after its LFOs' phases
        double last = model.getValue();
        int nonZero = 0;
        for (int block = 0; block < blocks; ++block)
        {
            edit (settings, c, block, firstRead);
            model.copySettingsFrom (settings);
            if (block >= firstRead)
            {
                ASSERT_EQ (heard[static_cast<std::size_t> (block)], last) << "block " << block;
                nonZero += last != 0.0;
            }
            model.step (controlStep, tempo);
            last = model.getValue();
        }
        EXPECT_GT (nonZero, 50);
    }
}

/** Every setting of an LFO, steps last, as numbers. */
std::vector<double> settingsOf (const LfoSettings::Values& v, const std::vector<double>& steps)
{
    std::vector<double> all { static_cast<double> (v.waveform), v.frequency, double (v.syncenabled),
                              v.syncbeats, double (v.delaysyncenabled), v.delaysecs, v.delaybeats,
                              double (v.fadeinsyncenabled), v.fadeinsecs, v.fadeinbeats,
                              double (v.onceenabled), double (v.randomphaseenabled),
                              double (v.quantizeenabled), static_cast<double> (v.quantize) };
    all.insert (all.end(), steps.begin(), steps.end());
    return all;
}

std::vector<double> settingsOf (const LfoSettings& record)
{
    const LfoSettings::Values v { record.getWaveform(), record.getFrequency(), record.isSyncEnabled(), record.getSyncBeats(),
                                  record.isDelaySyncEnabled(), record.getDelaySecs(), record.getDelayBeats(),
                                  record.isFadeInSyncEnabled(), record.getFadeInSecs(), record.getFadeInBeats(),
                                  record.isOnceEnabled(), record.isRandomPhaseEnabled(),
                                  record.isQuantizeEnabled(), record.getQuantize() };
    return settingsOf (v, record.getSteps());
}

std::vector<double> settingsOf (const LfoState& state)
{
    return settingsOf (state.getSettings(), state.getSteps());
}

TEST (ModulationTest, AnLfoEditedOnTheZoneReachesItsSoundingVoicesAtTheNextBlock)
{
    LfoSettings other;
    other.setWaveform (LfoWaveform::Sawtooth);
    other.setFrequency (0.5);
    other.setSteps ({ 0.25 });

    const std::pair<const char*, void (*) (LfoSettings&, const LfoSettings&)> edits[] = {
        { "waveform", [] (LfoSettings& l, const LfoSettings&) { l.setWaveform (LfoWaveform::Custom); } },
        { "frequency", [] (LfoSettings& l, const LfoSettings&) { l.setFrequency (3.5); } },
        { "sync", [] (LfoSettings& l, const LfoSettings&) { l.setSyncEnabled (true); } },
        { "sync beats", [] (LfoSettings& l, const LfoSettings&) { l.setSyncBeats (2.0); } },
        { "delay sync", [] (LfoSettings& l, const LfoSettings&) { l.setDelaySyncEnabled (true); } },
        { "delay", [] (LfoSettings& l, const LfoSettings&) { l.setDelaySecs (0.25); } },
        { "delay beats", [] (LfoSettings& l, const LfoSettings&) { l.setDelayBeats (1.5); } },
        { "fade-in sync", [] (LfoSettings& l, const LfoSettings&) { l.setFadeInSyncEnabled (true); } },
        { "fade-in", [] (LfoSettings& l, const LfoSettings&) { l.setFadeInSecs (0.75); } },
        { "fade-in beats", [] (LfoSettings& l, const LfoSettings&) { l.setFadeInBeats (2.5); } },
        { "once", [] (LfoSettings& l, const LfoSettings&) { l.setOnceEnabled (true); } },
        { "random phase", [] (LfoSettings& l, const LfoSettings&) { l.setRandomPhaseEnabled (true); } },
        { "quantise", [] (LfoSettings& l, const LfoSettings&) { l.setQuantizeEnabled (true); } },
        { "quantise divisions", [] (LfoSettings& l, const LfoSettings&) { l.setQuantize (5); } },
        { "step list", [] (LfoSettings& l, const LfoSettings&) { l.setSteps ({ 0.5, 0.25, -0.5 }); } },
        { "one step", [] (LfoSettings& l, const LfoSettings&) { l.setStep (1, 0.125); } },
        { "assignment", [] (LfoSettings& l, const LfoSettings& from) { l = from; } },
    };

    for (const auto& [name, edit] : edits)
    {
        SCOPED_TRACE (name);
        auto zone = loopZone();
        Voice voice (nullptr, zone.get(), 60, 127);
        ASSERT_TRUE (play (voice, 300));

        auto& zoneLfo = *zone->getLfo (1);
        edit (zoneLfo, other);
        ASSERT_NE (settingsOf (*voice.getLfo (1)), settingsOf (zoneLfo)) << "the edit changes nothing";
        ASSERT_TRUE (play (voice, 1));
        EXPECT_EQ (settingsOf (*voice.getLfo (1)), settingsOf (zoneLfo));
        EXPECT_EQ (settingsOf (*voice.getLfo (0)), settingsOf (*zone->getLfo (0)));
    }
}

//==============================================================================
TEST (ModulationTest, RelativeNoteSpansTheZoneFromZeroToTwo)
{
    auto zone = loopZone();
    zone->setMinNote (48);
    zone->setMaxNote (60);
    for (const auto& [note, expected] : { std::pair { 48, 0.0 }, { 54, 1.0 }, { 60, 2.0 }, { 51, 0.5 } })
    {
        Voice voice (nullptr, zone.get(), note, 100);
        EXPECT_EQ (voice.modulationSource (ModSource::RelNote, 0.0), expected) << note;
    }

    zone->setMinNote (60);   // one key: no span, the value is 0.0
    Voice oneKey (nullptr, zone.get(), 60, 100);
    EXPECT_EQ (oneKey.modulationSource (ModSource::RelNote, 0.0), 0.0);
}

TEST (ModulationTest, SourceValuesOfTheVoice)
{
    Part part (0, nullptr);
    auto zone = makeZone ({ .frames = 4000, .loopStart = 100, .loopEnd = 200, .looped = true }, PlayMode::Standard, 100);
    Voice voice (&part.getChannelState(), zone.get(), 100, 127);
    const auto value = [&voice] (ModSource source, double d = -7.0) { return voice.modulationSource (source, d); };

    EXPECT_EQ (value (ModSource::Velocity), 1.0);
    EXPECT_EQ (value (ModSource::AbsNote), 100.0 / 127.0);
    EXPECT_EQ (value (ModSource::ModWheel), 0.0);   // never received
    part.setController (1, 64.0 / 127.0);
    EXPECT_EQ (value (ModSource::ModWheel), 64.0 / 127.0);
    EXPECT_EQ (value (ModSource::RandomBipolar), voice.getRandomValue());
    EXPECT_EQ (value (ModSource::RandomPositive), (voice.getRandomValue() + 1.0) * 0.5);
    EXPECT_EQ (value (ModSource::None), -7.0);
    EXPECT_EQ (value (static_cast<ModSource> (15)), -7.0);
    EXPECT_EQ (value (ModSource::Gate), 1.0);
    EXPECT_EQ (value (ModSource::IsWithinLoop), 0.0);   // at frame 0, before the loop

    ASSERT_TRUE (play (voice, 150));   // position 150: inside 100 … 199
    EXPECT_EQ (value (ModSource::IsWithinLoop), 1.0);
    EXPECT_EQ (value (ModSource::LFO2), voice.getLfo (1)->getValue());
    ASSERT_TRUE (play (voice, 49));   // position 199: the loop end is exclusive
    EXPECT_EQ (value (ModSource::IsWithinLoop), 1.0);
    ASSERT_TRUE (play (voice, 1));
    EXPECT_EQ (value (ModSource::IsWithinLoop), 0.0);

    voice.noteOff();
    EXPECT_EQ (value (ModSource::Gate), 0.0);
}

} // namespace
