#include "engine/shaping/EnvelopeState.h"

#include <gtest/gtest.h>

#include <cmath>

using SamplerEngine::EnvelopeSettings;
using SamplerEngine::EnvelopeStage;
using SamplerEngine::EnvelopeState;

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr double dt = 128.0 / sampleRate;

    EnvelopeSettings makeSettings (double attack, double decay, double sustain, double release)
    {
        EnvelopeSettings s;
        s.setAttack (attack);
        s.setDecay (decay);
        s.setSustain (sustain);
        s.setRelease (release);
        return s;
    }

    /** A state running on those settings, not yet triggered. */
    EnvelopeState makeEnvelope (double attack, double decay, double sustain, double release)
    {
        EnvelopeState e;
        e.copySettingsFrom (makeSettings (attack, decay, sustain, release));
        return e;
    }

    /** Steps until the stage changes; returns the number of steps taken. */
    int stepsUntilStageLeaves (EnvelopeState& e, EnvelopeStage stage, int limit = 10'000'000)
    {
        int n = 0;
        while (e.getStage() == stage && n < limit)
        {
            e.step (dt);
            ++n;
        }
        return n;
    }
}

TEST (Envelope, FreshEnvelopeIsIdleWithDefaults)
{
    const EnvelopeSettings record;
    EXPECT_EQ (record.getSustain(), 1.0);
    EXPECT_EQ (record.getAttack(), 0.0);
    EXPECT_EQ (record.getDecay(), 0.0);
    EXPECT_EQ (record.getRelease(), 0.0);

    EnvelopeState e;
    EXPECT_EQ (e.getStage(), EnvelopeStage::Idle);
    EXPECT_EQ (e.getValue(), 0.0);
    EXPECT_EQ (e.getSettings().sustain, 1.0);
    EXPECT_EQ (e.getSettings().attack, 0.0);
    EXPECT_EQ (e.getSettings().decay, 0.0);
    EXPECT_EQ (e.getSettings().release, 0.0);
    EXPECT_FALSE (e.isFinished());

    // An untriggered envelope does not run: stepping and releasing an Idle one changes nothing.
    e.step (dt);
    e.noteOff();
    EXPECT_EQ (e.getStage(), EnvelopeStage::Idle);
    EXPECT_EQ (e.getValue(), 0.0);
}

TEST (Envelope, SegmentTimeIsQuadraticInTheClampedKnob)
{
    const struct { double knob, seconds; } cases[] = {
        { 0.0, 0.0 }, { 0.1, 0.1 }, { 0.25, 0.625 }, { 0.5, 2.5 }, { 0.75, 5.625 }, { 1.0, 10.0 },
        { -0.3, 0.0 }, { 1.5, 10.0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (EnvelopeState::segmentTime (c.knob), c.seconds, 1e-12) << "knob " << c.knob;
}

TEST (Envelope, SegmentTimeTakesTheSquareFirstToTheLastBit)
{
    // 10 × (c²), not (10 × c) × c: the two differ in the last bit for a knob of 0.1.
    ASSERT_NE (10.0 * (0.1 * 0.1), (10.0 * 0.1) * 0.1);
    for (int step = 0; step <= 1000; ++step)
    {
        const double knob = step / 1000.0;
        const double square = knob * knob;
        EXPECT_EQ (EnvelopeState::segmentTime (knob), 10.0 * square) << "knob " << knob;
    }
}

TEST (Envelope, ZeroTimesGiveOneFullStepThenSustainThenOneReleaseStep)
{
    auto e = makeEnvelope (0.0, 0.0, 0.5, 0.0);
    e.trigger();
    EXPECT_EQ (e.getStage(), EnvelopeStage::Attack);
    EXPECT_EQ (e.getValue(), 0.0);

    e.step (dt);
    EXPECT_EQ (e.getValue(), 1.0);
    EXPECT_EQ (e.getStage(), EnvelopeStage::Decay);

    e.step (dt);
    EXPECT_EQ (e.getValue(), 0.5);
    EXPECT_EQ (e.getStage(), EnvelopeStage::Sustain);

    e.noteOff();
    EXPECT_EQ (e.getStage(), EnvelopeStage::Release);
    EXPECT_EQ (e.getValue(), 0.5);   // note-off does not touch the value
    e.step (dt);
    EXPECT_EQ (e.getValue(), 0.0);
    EXPECT_TRUE (e.isFinished());

    // Finished ignores further note-offs and steps; a new trigger restarts the attack.
    e.noteOff();
    e.step (dt);
    EXPECT_TRUE (e.isFinished());
    e.trigger();
    EXPECT_EQ (e.getStage(), EnvelopeStage::Attack);
}

TEST (Envelope, NegativeKnobsCompleteInOneStepLikeZero)
{
    auto e = makeEnvelope (-0.5, -1.0, 0.25, -0.1);
    e.trigger();
    e.step (dt);
    EXPECT_EQ (e.getValue(), 1.0);
    e.step (dt);
    EXPECT_EQ (e.getValue(), 0.25);
    EXPECT_EQ (e.getStage(), EnvelopeStage::Sustain);
    e.noteOff();
    e.step (dt);
    EXPECT_TRUE (e.isFinished());
}

TEST (Envelope, AttackOfHalfReachesFullScaleOnStep938At48k)
{
    auto e = makeEnvelope (0.5, 0.0, 1.0, 0.0);
    e.trigger();
    for (int i = 0; i < 937; ++i)
        e.step (dt);
    EXPECT_EQ (e.getStage(), EnvelopeStage::Attack);
    EXPECT_NEAR (e.getValue(), 937.0 / 937.5, 1e-9);

    e.step (dt);   // overshoots and is set to exactly 1.0
    EXPECT_EQ (e.getValue(), 1.0);
    EXPECT_EQ (e.getStage(), EnvelopeStage::Decay);
}

TEST (Envelope, SustainAtFullScaleHoldsExactlyOne)
{
    auto e = makeEnvelope (0.0, 0.7, 1.0, 0.0);
    e.trigger();
    e.step (dt);
    e.step (dt);   // first decay step drops below 1.0 and is caught by value <= sustain
    EXPECT_EQ (e.getStage(), EnvelopeStage::Sustain);
    for (int i = 0; i < 100; ++i)
    {
        e.step (dt);
        ASSERT_EQ (e.getValue(), 1.0);
    }
}

TEST (Envelope, DecayToZeroSustainStaysSilentButNotFinished)
{
    auto e = makeEnvelope (0.0, 0.1, 0.0, 0.5);   // decay 0.1 s
    e.trigger();
    e.step (dt);
    const int decaySteps = stepsUntilStageLeaves (e, EnvelopeStage::Decay);
    EXPECT_EQ (decaySteps, 38);   // 0.1 s / (128 / 48000 s) = 37.5 steps
    EXPECT_EQ (e.getStage(), EnvelopeStage::Sustain);
    for (int i = 0; i < 1000; ++i)
        e.step (dt);
    EXPECT_EQ (e.getValue(), 0.0);
    EXPECT_FALSE (e.isFinished());

    e.noteOff();
    e.step (dt);   // a release from 0 finishes at once
    EXPECT_TRUE (e.isFinished());
}

TEST (Envelope, ReleaseFromPointThreeWithTenSecondsLastsThreeSeconds)
{
    // An attack knob of sqrt(dt) makes T = 10 dt: each attack step adds 0.1.
    auto e = makeEnvelope (std::sqrt (dt), 0.0, 1.0, 1.0);
    e.trigger();
    for (int i = 0; i < 3; ++i)
        e.step (dt);
    ASSERT_EQ (e.getStage(), EnvelopeStage::Attack);
    ASSERT_NEAR (e.getValue(), 0.3, 1e-12);

    e.noteOff();
    EXPECT_EQ (e.getStage(), EnvelopeStage::Release);
    EXPECT_NEAR (e.getValue(), 0.3, 1e-12);   // released from where it was
    e.noteOff();   // a second note-off during the release changes nothing
    EXPECT_EQ (e.getStage(), EnvelopeStage::Release);

    const int releaseSteps = stepsUntilStageLeaves (e, EnvelopeStage::Release);
    EXPECT_TRUE (e.isFinished());
    EXPECT_EQ (e.getValue(), 0.0);
    // 3 s = 1125 steps of 128 samples; the last one may land on either side of zero.
    EXPECT_GE (releaseSteps, 1125);
    EXPECT_LE (releaseSteps, 1126);
}

TEST (Envelope, LoweringSustainJumpsAtTheNextStep)
{
    auto e = makeEnvelope (0.0, 0.0, 0.8, 0.0);
    e.trigger();
    e.step (dt);
    e.step (dt);
    ASSERT_EQ (e.getValue(), 0.8);

    const auto zone = makeSettings (0.0, 0.0, 0.2, 0.0);
    e.copySettingsFrom (zone);
    EXPECT_EQ (e.getValue(), 0.8);   // settings only: value and stage stay
    EXPECT_EQ (e.getStage(), EnvelopeStage::Sustain);
    e.step (dt);
    EXPECT_EQ (e.getValue(), 0.2);
}

TEST (Envelope, CopyTakesRunStateCopySettingsDoesNot)
{
    const auto settings = makeSettings (0.5, 0.3, 0.4, 0.2);
    auto running = makeEnvelope (0.5, 0.3, 0.4, 0.2);
    running.trigger();
    running.step (dt);

    const EnvelopeState copy (running);
    EXPECT_EQ (copy.getStage(), EnvelopeStage::Attack);
    EXPECT_EQ (copy.getValue(), running.getValue());
    EXPECT_EQ (copy.getSettings().release, 0.2);

    EnvelopeState idle;
    idle.copySettingsFrom (settings);
    EXPECT_EQ (idle.getStage(), EnvelopeStage::Idle);
    EXPECT_EQ (idle.getValue(), 0.0);
    EXPECT_EQ (idle.getSettings().attack, 0.5);
    EXPECT_EQ (idle.getSettings().decay, 0.3);
    EXPECT_EQ (idle.getSettings().sustain, 0.4);
    EXPECT_EQ (idle.getSettings().release, 0.2);

    // Settings copied into a running state leave its value and stage.
    const auto value = running.getValue();
    running.copySettingsFrom (makeSettings (0.9, 0.1, 0.6, 0.7));
    EXPECT_EQ (running.getStage(), EnvelopeStage::Attack);
    EXPECT_EQ (running.getValue(), value);
    EXPECT_EQ (running.getSettings().sustain, 0.6);
}
