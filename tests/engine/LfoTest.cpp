#include "engine/shaping/LfoState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

using SamplerEngine::LfoSettings;
using SamplerEngine::LfoState;
using SamplerEngine::LfoWaveform;

namespace
{
    constexpr double dt = 128.0 / 48000.0;   // 1/375 s
    constexpr double stepsPerSecond = 375.0;
    constexpr double defaultTempo = 120.0;

    /** A voice's state of a zone LFO, as a voice starts it. */
    LfoState startedCopy (const LfoSettings& zoneLfo)
    {
        LfoState voiceLfo;
        voiceLfo.startFrom (zoneLfo);
        return voiceLfo;
    }

    std::vector<double> run (LfoState& lfo, int count, double tempo = defaultTempo)
    {
        std::vector<double> values;
        for (int i = 0; i < count; ++i)
        {
            lfo.step (dt, tempo);
            values.push_back (lfo.getValue());
        }
        return values;
    }
}

TEST (Lfo, DefaultsAndNames)
{
    const LfoSettings lfo;
    EXPECT_EQ (lfo.getWaveform(), LfoWaveform::Triangle);
    EXPECT_EQ (lfo.getFrequency(), 1.0);
    EXPECT_FALSE (lfo.isSyncEnabled());
    EXPECT_EQ (lfo.getSyncBeats(), 4.0);
    EXPECT_EQ (lfo.getDelaySecs(), 0.0);
    EXPECT_EQ (lfo.getFadeInSecs(), 0.0);
    EXPECT_FALSE (lfo.isOnceEnabled());
    EXPECT_FALSE (lfo.isRandomPhaseEnabled());
    EXPECT_FALSE (lfo.isQuantizeEnabled());
    EXPECT_EQ (lfo.getQuantize(), 12u);
    EXPECT_EQ (lfo.getSteps(), (std::vector<double> { 1.0, -1.0 }));

    // A state not yet started runs what a new record holds.
    const LfoState state;
    EXPECT_EQ (state.getValue(), 0.0);
    EXPECT_EQ (state.getPhaseOffset(), 0.0);
    EXPECT_EQ (state.getSettings().waveform, LfoWaveform::Triangle);
    EXPECT_EQ (state.getSettings().frequency, 1.0);
    EXPECT_EQ (state.getSettings().quantize, 12u);
    EXPECT_EQ (state.getSteps(), lfo.getSteps());

    const char* names[] = { "Sine", "Triangle", "Pulse", "Rectangle", "Sawtooth", "Random", "Custom" };
    const auto all = SamplerEngine::allLfoWaveforms();
    ASSERT_EQ (all.size(), 7u);
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ (static_cast<int> (all[static_cast<std::size_t> (i)]), i + 1);
        EXPECT_STREQ (SamplerEngine::lfoWaveformName (all[static_cast<std::size_t> (i)]), names[i]);
    }
    EXPECT_STREQ (SamplerEngine::lfoWaveformName (static_cast<LfoWaveform> (8)), "None");
    EXPECT_STREQ (SamplerEngine::lfoWaveformName (static_cast<LfoWaveform> (0)), "None");
}

TEST (Lfo, TriangleStartsAtZeroAndPeaksAQuarterSecondIn)
{
    auto lfo = startedCopy (LfoSettings());
    lfo.step (dt, defaultTempo);
    EXPECT_DOUBLE_EQ (lfo.getPhase(), 1.0 / 375.0);
    EXPECT_DOUBLE_EQ (lfo.getValue(), 4.0 / 375.0);

    const auto values = run (lfo, 374);
    const auto peak = std::max_element (values.begin(), values.end());
    const auto peakTime = static_cast<double> (peak - values.begin() + 2) * dt;   // steps 2 … 375
    EXPECT_NEAR (*peak, 1.0, 4.0 / 375.0);
    EXPECT_NEAR (peakTime, 0.25, dt);
    const auto trough = std::min_element (values.begin(), values.end());
    EXPECT_NEAR (*trough, -1.0, 4.0 / 375.0);
    EXPECT_NEAR (static_cast<double> (trough - values.begin() + 2) * dt, 0.75, dt);
}

TEST (Lfo, EveryWaveformHasItsShapeOverOneCycle)
{
    // At 1 Hz with 375 steps per cycle, step k sits at u = k / 375.
    const struct { LfoWaveform waveform; double atFifth, atQuarter, atThreeFifths, atFourFifths; } cases[] = {
        { LfoWaveform::Sine, std::sin (0.4 * std::numbers::pi), 1.0, std::sin (1.2 * std::numbers::pi), std::sin (1.6 * std::numbers::pi) },
        { LfoWaveform::Triangle, 0.8, 1.0, -0.4, -0.8 },
        { LfoWaveform::Pulse, 0.0, 0.0, 1.0, 1.0 },
        { LfoWaveform::Rectangle, -1.0, -1.0, 1.0, 1.0 },
        { LfoWaveform::Sawtooth, 0.6, 0.5, -0.2, -0.6 },
        { LfoWaveform::Custom, 1.0, 1.0, -1.0, -1.0 },   // default steps: a square starting high
    };
    for (const auto& c : cases)
    {
        LfoSettings zone;
        zone.setWaveform (c.waveform);
        auto lfo = startedCopy (zone);
        const auto values = run (lfo, 375);
        const auto atStep = [&] (std::size_t k) { return values[k - 1]; };
        const char* name = SamplerEngine::lfoWaveformName (c.waveform);
        EXPECT_NEAR (atStep (75), c.atFifth, 1e-9) << name;
        EXPECT_NEAR (atStep (225), c.atThreeFifths, 1e-9) << name;
        EXPECT_NEAR (atStep (300), c.atFourFifths, 1e-9) << name;
        EXPECT_NEAR (atStep (94), c.atQuarter, 0.02) << name;   // u = 0.2507
    }
}

TEST (Lfo, SyncedCycleLastsSyncBeatsAtTheTempo)
{
    const struct { bool sync; double frequency, beats, tempo, period; } cases[] = {
        { true, 1.0, 4.0, 120.0, 2.0 },
        { true, 1.0, 4.0, 90.0, 8.0 / 3.0 },
        { true, 7.0, 1.0, 60.0, 1.0 },
        { false, 0.5, 1.0, 90.0, 2.0 },   // free rate ignores the tempo
    };
    for (const auto& c : cases)
    {
        LfoSettings zone;
        zone.setSyncEnabled (c.sync);
        zone.setFrequency (c.frequency);
        zone.setSyncBeats (c.beats);
        auto lfo = startedCopy (zone);
        int n = 0;
        while (lfo.getCycle() == 0 && n < 100000)
        {
            lfo.step (dt, c.tempo);
            ++n;
        }
        EXPECT_GE (lfo.getElapsed(), c.period - 1e-9) << c.tempo << " " << c.beats;
        EXPECT_LT (lfo.getElapsed(), c.period + dt) << c.tempo << " " << c.beats;
    }
}

TEST (Lfo, DelayHoldsZeroAndFreezesThePhase)
{
    for (const bool inBeats : { false, true })
    {
        LfoSettings zone;
        zone.setDelaySyncEnabled (inBeats);
        zone.setDelaySecs (inBeats ? 5.0 : 1.0);
        zone.setDelayBeats (inBeats ? 2.0 : 5.0);   // 2 beats at 120 = 1 s
        auto lfo = startedCopy (zone);
        while (lfo.getPhase() == 0.0 && lfo.getElapsed() < 2.0)
        {
            lfo.step (dt, defaultTempo);
            if (lfo.getElapsed() < 1.0)
            {
                ASSERT_EQ (lfo.getValue(), 0.0) << lfo.getElapsed();
                ASSERT_EQ (lfo.getPhase(), 0.0) << lfo.getElapsed();
            }
        }
        // The first step at or past 1 s moves the phase on from 0.
        EXPECT_GE (lfo.getElapsed(), 1.0);
        EXPECT_LT (lfo.getElapsed(), 1.0 + dt);
        EXPECT_EQ (lfo.getPhase(), dt);
        EXPECT_EQ (lfo.getValue(), 4.0 * dt);
    }
}

TEST (Lfo, FadeInGrowsTheAmplitudeLinearlyAfterTheDelay)
{
    LfoSettings zone;
    zone.setWaveform (LfoWaveform::Sine);
    zone.setFadeInSecs (2.0);
    zone.setDelaySecs (0.5);
    auto lfo = startedCopy (zone);
    const auto values = run (lfo, static_cast<int> (5.5 * stepsPerSecond));

    // The sine's crests come at 0.25, 1.25, 2.25 … s after the delay.
    for (const double crest : { 0.25, 1.25, 2.25, 3.25 })
    {
        const auto index = static_cast<std::size_t> (std::lround ((0.5 + crest) * stepsPerSecond)) - 1;
        const double expectedAmplitude = std::min (crest / 2.0, 1.0);
        EXPECT_NEAR (values[index], expectedAmplitude, 0.005) << crest;
    }
    EXPECT_EQ (*std::max_element (values.begin(), values.begin() + 187), 0.0);   // still in the delay
    EXPECT_LE (*std::max_element (values.begin(), values.end()), 1.0);
}

TEST (Lfo, FadeInInBeatsFollowsTheTempo)
{
    LfoSettings zone;
    zone.setWaveform (LfoWaveform::Rectangle);
    zone.setFadeInSyncEnabled (true);
    zone.setFadeInSecs (100.0);
    zone.setFadeInBeats (4.0);   // 4 beats at 240 = 1 s
    auto lfo = startedCopy (zone);
    const auto values = run (lfo, 375, 240.0);
    EXPECT_NEAR (values[186], -0.5, 0.01);   // half way, rectangle low
    lfo.step (dt, 240.0);
    EXPECT_EQ (lfo.getValue(), -1.0);
}

TEST (Lfo, OnceRunsTheFirstCycleOnlyExceptForRandom)
{
    LfoSettings zone;
    zone.setWaveform (LfoWaveform::Sawtooth);
    zone.setOnceEnabled (true);
    auto lfo = startedCopy (zone);
    const auto values = run (lfo, 3 * 375);
    EXPECT_NEAR (values.front(), 1.0, 0.01);
    EXPECT_TRUE (std::is_sorted (values.begin(), values.begin() + 374, std::greater<>()));
    EXPECT_NEAR (values[373], -1.0, 0.01);
    for (auto i = std::size_t { 375 }; i < values.size(); ++i)
        ASSERT_EQ (values[i], 0.0) << i;
    EXPECT_GE (lfo.getCycle(), 2u);   // the phase keeps counting

    zone.setWaveform (LfoWaveform::Random);
    auto random = startedCopy (zone);
    const auto randomValues = run (random, 3 * 375);
    EXPECT_NE (randomValues.back(), 0.0);
}

TEST (Lfo, RandomIsZeroUntilTheFirstCycleThenHeldPerCycle)
{
    LfoSettings zone;
    zone.setWaveform (LfoWaveform::Random);
    zone.setFrequency (3.0);   // 125 steps per cycle
    auto lfo = startedCopy (zone);
    std::vector<double> held;
    double current = 0.0;
    std::uint64_t lastCycle = 0;
    for (int i = 0; i < 125 * 40; ++i)
    {
        lfo.step (dt, defaultTempo);
        if (lfo.getCycle() == 0)
        {
            ASSERT_EQ (lfo.getValue(), 0.0) << i;
            continue;
        }
        if (lfo.getCycle() != lastCycle)
        {
            lastCycle = lfo.getCycle();
            current = lfo.getValue();
            held.push_back (current);
            ASSERT_GE (current, -1.0);
            ASSERT_LE (current, 1.0);
        }
        ASSERT_EQ (lfo.getValue(), current) << i;
    }
    ASSERT_GE (held.size(), 39u);
    std::sort (held.begin(), held.end());
    EXPECT_GT (std::unique (held.begin(), held.end()) - held.begin(), 30);
    EXPECT_LT (held.front(), -0.3);
    EXPECT_GT (held.back(), 0.3);
}

TEST (Lfo, CustomStepsShareTheCycleEqually)
{
    LfoSettings zone;
    zone.setWaveform (LfoWaveform::Custom);
    zone.setSteps ({ 0.2, 0.4, 0.6, 0.8 });
    auto lfo = startedCopy (zone);
    const auto values = run (lfo, 375);
    for (std::size_t k = 0; k < values.size(); ++k)
    {
        const double u = static_cast<double> (k + 1) / 375.0;
        const double expected = 0.2 * (std::floor (u * 4.0) + 1.0);
        if (std::abs (u * 4.0 - std::round (u * 4.0)) > 1e-9)   // away from the step edges
        {
            ASSERT_DOUBLE_EQ (values[k], expected) << k;
        }
    }

    zone.setSteps ({});
    auto empty = startedCopy (zone);
    for (const double v : run (empty, 100))
        ASSERT_EQ (v, 0.0);
}

TEST (Lfo, QuantisationRoundsHalfAwayFromZero)
{
    LfoSettings lfo;
    lfo.setSteps ({ 0.30, -0.30, 0.04, 0.0417, -0.0417, 1.0 / 24.0 + 1e-12, -1.0, 0.5 });
    lfo.setQuantizeEnabled (true);
    lfo.setQuantize (12);
    const double expected[] = { 4.0 / 12.0, -4.0 / 12.0, 0.0, 1.0 / 12.0, -1.0 / 12.0, 1.0 / 12.0, -1.0, 0.5 };
    const auto played = startedCopy (lfo);   // a voice plays the same values as the editor draws
    for (std::uint64_t i = 0; i < 8; ++i)
    {
        EXPECT_DOUBLE_EQ (lfo.stepValue (i), expected[i]) << i;
        EXPECT_EQ (played.stepValue (i), lfo.stepValue (i)) << i;
    }
    EXPECT_EQ (lfo.stepValue (8), 0.0);
    EXPECT_EQ (lfo.stepValue (1'000'000), 0.0);
    EXPECT_EQ (played.stepValue (8), 0.0);

    lfo.setQuantize (2);
    EXPECT_DOUBLE_EQ (lfo.stepValue (0), 0.5);     // 0.6 + 0.5 -> 1 -> 0.5
    EXPECT_DOUBLE_EQ (lfo.stepValue (2), 0.0);

    lfo.setQuantizeEnabled (false);
    EXPECT_EQ (lfo.stepValue (0), 0.30);
    EXPECT_EQ (lfo.stepValue (3), 0.0417);

    // Zero divisions is no grid at all rather than a division by zero.
    lfo.setQuantizeEnabled (true);
    lfo.setQuantize (0);
    EXPECT_EQ (lfo.stepValue (0), 0.30);
}

TEST (Lfo, ZeroFrequencyFreezesThePhaseWhileFadeRuns)
{
    LfoSettings zone;
    zone.setWaveform (LfoWaveform::Sine);
    auto lfo = startedCopy (zone);
    run (lfo, 40);
    const double phase = lfo.getPhase();
    const double value = lfo.getValue();

    zone.setFrequency (0.0);
    zone.setFadeInSecs (1.0);   // elapsed is already past 0.1 s: the fade factor restarts from there
    lfo.copySettingsFrom (zone);
    const auto values = run (lfo, 400);
    EXPECT_EQ (lfo.getPhase(), phase);
    EXPECT_NEAR (values.front(), value * (41.0 / 375.0), 1e-12);
    EXPECT_DOUBLE_EQ (values.back(), value);   // fade complete at 1 s
    EXPECT_NEAR (lfo.getElapsed(), 440.0 / 375.0, 1e-12);
}

TEST (Lfo, CopySettingsFromKeepsTheRunState)
{
    LfoSettings zone;
    zone.setRandomPhaseEnabled (true);
    auto lfo = startedCopy (zone);
    run (lfo, 500);
    const double value = lfo.getValue(), phase = lfo.getPhase(), elapsed = lfo.getElapsed(), offset = lfo.getPhaseOffset();
    const auto cycle = lfo.getCycle();

    zone.setWaveform (LfoWaveform::Custom);
    zone.setFrequency (2.5);
    zone.setSyncEnabled (true);
    zone.setSyncBeats (3.0);
    zone.setDelaySyncEnabled (true);
    zone.setDelayBeats (1.5);
    zone.setDelaySecs (0.75);
    zone.setFadeInSyncEnabled (true);
    zone.setFadeInBeats (2.5);
    zone.setFadeInSecs (1.25);
    zone.setOnceEnabled (true);
    zone.setRandomPhaseEnabled (false);
    zone.setQuantizeEnabled (true);
    zone.setQuantize (5);
    zone.setSteps ({ 0.1, 0.2, 0.3 });
    lfo.copySettingsFrom (zone);

    EXPECT_EQ (lfo.getValue(), value);
    EXPECT_EQ (lfo.getPhase(), phase);
    EXPECT_EQ (lfo.getElapsed(), elapsed);
    EXPECT_EQ (lfo.getCycle(), cycle);
    EXPECT_EQ (lfo.getPhaseOffset(), offset);

    const auto& taken = lfo.getSettings();
    EXPECT_EQ (taken.waveform, LfoWaveform::Custom);
    EXPECT_EQ (taken.frequency, 2.5);
    EXPECT_TRUE (taken.syncenabled);
    EXPECT_EQ (taken.syncbeats, 3.0);
    EXPECT_TRUE (taken.delaysyncenabled);
    EXPECT_EQ (taken.delaybeats, 1.5);
    EXPECT_EQ (taken.delaysecs, 0.75);
    EXPECT_TRUE (taken.fadeinsyncenabled);
    EXPECT_EQ (taken.fadeinbeats, 2.5);
    EXPECT_EQ (taken.fadeinsecs, 1.25);
    EXPECT_TRUE (taken.onceenabled);
    EXPECT_FALSE (taken.randomphaseenabled);
    EXPECT_TRUE (taken.quantizeenabled);
    EXPECT_EQ (taken.quantize, 5u);
    EXPECT_EQ (lfo.getSteps(), (std::vector<double> { 0.1, 0.2, 0.3 }));
}

TEST (Lfo, StartingAgainRunsFreshFromTheRecordAndRecordsCopyWhole)
{
    LfoSettings zone;
    zone.setRandomPhaseEnabled (true);
    zone.setWaveform (LfoWaveform::Sawtooth);
    zone.setSteps ({ 0.5, 0.25, -0.5 });
    auto running = startedCopy (zone);
    run (running, 123);
    ASSERT_NE (running.getValue(), 0.0);

    // A voice object reused for a new note: nothing of the old run is left.
    zone.setWaveform (LfoWaveform::Sine);
    running.startFrom (zone);
    EXPECT_EQ (running.getValue(), 0.0);
    EXPECT_EQ (running.getPhase(), 0.0);
    EXPECT_EQ (running.getCycle(), 0u);
    EXPECT_EQ (running.getElapsed(), 0.0);
    EXPECT_GE (running.getPhaseOffset(), 0.0);
    EXPECT_LT (running.getPhaseOffset(), 1.0);
    EXPECT_EQ (running.getSettings().waveform, LfoWaveform::Sine);
    EXPECT_EQ (running.getSteps(), zone.getSteps());

    // A record copied (a zone duplicated) or assigned carries every setting and the steps.
    const LfoSettings copy (zone);
    EXPECT_EQ (copy.getWaveform(), LfoWaveform::Sine);
    EXPECT_TRUE (copy.isRandomPhaseEnabled());
    EXPECT_EQ (copy.getSteps(), zone.getSteps());

    LfoSettings assigned;
    assigned = zone;
    EXPECT_EQ (assigned.getWaveform(), LfoWaveform::Sine);
    EXPECT_EQ (assigned.getSteps(), zone.getSteps());
    // An assignment is an edit: a voice running on the record takes it at its next block.
    auto voice = startedCopy (LfoSettings());
    voice.copySettingsFrom (assigned);
    EXPECT_EQ (voice.getSettings().waveform, LfoWaveform::Sine);
}

TEST (Lfo, RandomPhaseGivesEachVoiceItsOwnOffsetButCountsCyclesFromZero)
{
    LfoSettings zone;
    zone.setRandomPhaseEnabled (true);
    zone.setWaveform (LfoWaveform::Random);
    std::vector<double> offsets;
    for (int voice = 0; voice < 20; ++voice)
    {
        auto lfo = startedCopy (zone);
        ASSERT_GE (lfo.getPhaseOffset(), 0.0);
        ASSERT_LT (lfo.getPhaseOffset(), 1.0);
        offsets.push_back (lfo.getPhaseOffset());
        // The first Random draw still waits for a whole cycle of phase.
        const auto values = run (lfo, 374);
        ASSERT_EQ (*std::max_element (values.begin(), values.end()), 0.0);
        ASSERT_EQ (*std::min_element (values.begin(), values.end()), 0.0);
    }
    std::sort (offsets.begin(), offsets.end());
    EXPECT_GT (std::unique (offsets.begin(), offsets.end()) - offsets.begin(), 15);

    zone.setRandomPhaseEnabled (false);
    EXPECT_EQ (startedCopy (zone).getPhaseOffset(), 0.0);
}

TEST (Lfo, UnknownWaveformHoldsItsValue)
{
    LfoSettings zone;
    auto lfo = startedCopy (zone);
    run (lfo, 50);
    const double value = lfo.getValue();
    zone.setWaveform (static_cast<LfoWaveform> (8));
    lfo.copySettingsFrom (zone);
    for (const double v : run (lfo, 400))
        ASSERT_EQ (v, value);
}

TEST (Lfo, StepListEditsNeverTearTheAudioThreadsCopy)
{
    // The editor replaces the list with lists of other lengths and writes single
    // entries, while the audio thread copies it at block and voice starts. Every
    // list the editor installs holds +-(length / 128) only, so a copy that mixes
    // two lists shows up as entries that do not match its own length.
    LfoSettings zone;
    zone.setWaveform (LfoWaveform::Custom);
    zone.setSteps (std::vector<double> (128, 1.0));
    std::atomic<bool> done { false };

    std::thread editor ([&]
    {
        for (int round = 0; round < 3000; ++round)
        {
            const auto length = static_cast<std::size_t> (1 + (round * 37) % 128);
            const double level = static_cast<double> (length) / 128.0;
            zone.setSteps (std::vector<double> (length, level));
            zone.setStep (static_cast<std::size_t> (round) % length, -level);
            zone.setStep (length + 5, 9.0);   // past the end: ignored
        }
        done = true;
    });

    LfoState voice;
    voice.startFrom (zone);
    int checks = 0;
    while (! done || checks < 100)
    {
        voice.copySettingsFrom (zone);
        if (checks % 7 == 0)
            voice.startFrom (zone);
        voice.step (dt, defaultTempo);
        ASSERT_LE (std::abs (voice.getValue()), 1.0);

        const auto steps = voice.getSteps();
        ASSERT_GE (steps.size(), 1u);
        ASSERT_LE (steps.size(), 128u);
        const double level = static_cast<double> (steps.size()) / 128.0;
        for (const double v : steps)
            ASSERT_EQ (std::abs (v), level);
        ++checks;
    }
    editor.join();
    voice.copySettingsFrom (zone);
    EXPECT_EQ (voice.getSteps(), zone.getSteps());
}
