/*
 * Drives the sampler engine through note-ons, note-offs, controllers and rendered blocks, then
 * checks which zones sound and which samples come out. Most tests build zones on a part, strike
 * keys and compare the names of the sounding zones, so short distinct names serve as the readout.
 * The sound tests predict the samples in one of three ways: from a twin part that is never cut,
 * from an interpolation formula written out here, or from the per-sample render that the block
 * render must match bit for bit. Two generated waves supply sample data in which a read from the
 * wrong frame shows. The last test warms up a whole multi and then counts allocations while it
 * plays on.
 */
#include "engine/core/BaselineScope.h"
#include "engine/core/CRandom.h"
#include "engine/model/Multi.h"
#include "engine/model/Part.h"
#include "engine/voice/Voice.h"
#include "engine/zone/Zone.h"
#include "support/AllocationProbe.h"
#include "support/TestZones.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace SamplerEngine;
using namespace TestSupport;

/* The zone settings that make a part play like an instrument: round robin,
   random layers, choke groups, release triggers, velocity crossfades and the
   reads between frames, each through Part and Voice as the engine plays them. */
namespace
{

// The tests that speak of steps measure them against this rate: a wave at 24000 Hz played at its
// own pitch advances half a frame per output sample.
constexpr double hostRate = 48000.0;
constexpr double tempo = 120.0;

// Adds a looped zone and returns a plain pointer for further settings. Names are joined without a
// separator when they are read back, so keep them to one character wherever a test compares them.
Zone* addNamedZone (Part& part, const std::string& name, std::int32_t low = 0, std::int32_t high = 127,
                    PlayMode mode = PlayMode::Loop)
{
    auto zone = makeZone ({ .frames = 4000, .loopStart = 1000, .loopEnd = 3000, .looped = true }, mode, low);
    zone->setMaxNote (high);
    zone->setName (name);
    // The pointer is taken before the move empties the unique_ptr. From then on the part owns the
    // zone, so the result must not be used after the part is gone.
    auto* raw = zone.get();
    part.addZone (std::move (zone));
    return raw;
}

/** The names of the zones the part's voices of the note play, in map order. */
std::string zonesOf (const Part& part, std::int32_t note)
{
    // A voice that is fading or in its release is still in the list and still counted here, so a
    // name in the result means the voice exists, not that its key is held.
    std::string names;
    for (const auto* voice : part.getVoices())
        if (voice->getNote() == note)
            names += voice->getZone()->getName();
    return names;
}

/** The zones one note-on sounds (its voices cleared after). */
std::string strike (Part& part, std::int32_t note, std::int32_t velocity = 100)
{
    // The names are read before the note-off, which could add voices of release zones. Clearing
    // the voices afterwards keeps one strike from showing up in the next on the same key, while
    // the sequence counters run on, as the round robin test relies on.
    part.noteOn (note, velocity);
    const auto names = zonesOf (part, note);
    part.noteOff (note);
    part.clearVoices();
    return names;
}

//==============================================================================
TEST (PlayingTest, RoundRobinSoundsEachZoneOnItsTurnPerKeyAndLength)
{
    Part part (0, nullptr);
    for (int k = 1; k <= 4; ++k)
        addNamedZone (part, std::to_string (k))->setSequenceLength (4);
    // The index k - 1 relies on the four numbered zones being the first ones added to the part and
    // on getZones keeping that order.
    for (int k = 1; k <= 4; ++k)
        part.getZones()[static_cast<std::size_t> (k - 1)]->setSequencePosition (k);
    // A pair of another length on the same keys counts on its own counter.
    addNamedZone (part, "a")->setSequenceLength (2);
    auto* b = addNamedZone (part, "b");
    b->setSequenceLength (2);
    b->setSequencePosition (2);
    addNamedZone (part, "*");   // no sequence: every note
    // A velocity layer with its own sequence: its note-ons advance only its own counter.
    auto* soft = addNamedZone (part, "s");
    soft->setMaxVelocity (20);
    soft->setSequenceLength (3);
    soft->setSequencePosition (3);

    struct Strike { std::int32_t note; std::int32_t velocity; const char* zones; };
    // On key 60 the sequence of four has had six turns when the soft notes begin, so they hear 3,
    // 4 and 1, while a and b keep alternating. The zone s is reached only by those three soft
    // notes, and its position is 3, so it sounds on the last of them. Key 62 hears 1 and later 2,
    // however often key 60 was struck in between.
    const Strike strikes[] = {
        { 60, 100, "1a*" }, { 60, 100, "2b*" }, { 60, 100, "3a*" }, { 60, 100, "4b*" },
        { 62, 100, "1a*" },   // another key: counters of its own
        { 60, 100, "1a*" }, { 60, 100, "2b*" },
        { 60, 10, "3a*" },    // soft: reaches the 3-sequence as well (its first turn, not s's)
        { 60, 10, "4b*" }, { 60, 10, "1a*s" },
        { 62, 100, "2b*" },
    };
    for (std::size_t i = 0; i < std::size (strikes); ++i)
        EXPECT_EQ (strike (part, strikes[i].note, strikes[i].velocity), strikes[i].zones) << "strike " << i;

    // The plain sequence of four over eight note-ons, in a new part (a restored multi starts afresh).
    Part fresh (0, nullptr);
    // Here each zone gets its length and position before the next one is added. Eight strikes run
    // through the four positions twice.
    for (int k = 1; k <= 4; ++k)
    {
        auto* zone = addNamedZone (fresh, std::to_string (k));
        zone->setSequenceLength (4);
        zone->setSequencePosition (k);
    }
    std::string heard;
    for (int n = 0; n < 8; ++n)
        heard += strike (fresh, 64);
    EXPECT_EQ (heard, "12341234");
}

TEST (PlayingTest, RandomLayersSplitAsTheirRangesSayTheSameEveryRunWithoutTouchingRand)
{
    // Neighbouring ranges share a bound, such as 0.25 for A and B. A value on the bound must
    // belong to exactly one of them, or the check for one zone per note below fails. All the
    // bounds are exact in binary, so rounding opens no gap.
    const auto build = [] (Part& part)
    {
        const std::pair<float, float> ranges[] = { { 0.0f, 0.25f }, { 0.25f, 0.75f }, { 0.75f, 1.0f } };
        for (std::size_t i = 0; i < std::size (ranges); ++i)
        {
            auto* zone = addNamedZone (part, std::string (1, static_cast<char> ('A' + i)), 0, 127, PlayMode::Shot);
            zone->setRandomLow (ranges[i].first);
            zone->setRandomHigh (ranges[i].second);
        }
    };

    // The parts are built alike except for their first argument, so equal arguments must give
    // equal choices and a different one must give a different run.
    Part first (2, nullptr);
    Part second (2, nullptr);
    Part otherPart (3, nullptr);
    build (first);
    build (second);
    build (otherPart);

    std::map<std::string, int> counts;
    std::string firstRun, secondRun, otherRun;
    constexpr int strikes = 10000;
    // The three parts are struck in turn within one loop. If they drew from a common generator,
    // the first two would receive different values and their runs would differ.
    for (int n = 0; n < strikes; ++n)
    {
        const auto chosen = strike (first, 60);
        ASSERT_EQ (chosen.size(), 1u) << "the ranges tile [0, 1): one zone per note";
        ++counts[chosen];
        firstRun += chosen;
        secondRun += strike (second, 60);
        otherRun += strike (otherPart, 60);
    }
    EXPECT_EQ (firstRun, secondRun);   // a fixed seed per part
    EXPECT_NE (firstRun, otherRun);    // another part, another seed
    // With 10000 strikes the standard deviation is about 43 for a quarter and 50 for a half, so a
    // margin of 250 is at least five of them. Since the seed is fixed, the counts do not vary
    // between runs. A layer that never sounded reads as zero here and fails.
    EXPECT_NEAR (counts["A"], strikes / 4, 250);
    EXPECT_NEAR (counts["B"], strikes / 2, 250);
    EXPECT_NEAR (counts["C"], strikes / 4, 250);

    // The choice draws nothing from the C library's generator: the voice's own
    // random value is still the next rand() after the seed.
    std::srand (9);
    // Maps the generator's range onto -1 to 1: a draw of 0 gives -1 and a draw of randomMaximum
    // gives 1. The reseed that follows lets the note-on meet this same draw. Had the layer choice
    // taken one first, the voice would hold the second value instead.
    const double expected = nextRandom() / static_cast<double> (randomMaximum) * 2.0 - 1.0;
    std::srand (9);
    first.noteOn (60, 100);
    ASSERT_EQ (first.getNumVoices(), 1u);
    EXPECT_EQ (first.getVoices()[0]->getRandomValue(), expected);
}

//==============================================================================
TEST (PlayingTest, ChokeGroupsFadeTheVoicesTheyCutAndNeverTheCuttingOnes)
{
    // A sounding voice is cut when the number in its "off by" setting is the choke group of the
    // newly struck zone. Zero stands for no group on either side, so two zeros do not match each
    // other.
    struct Case
    {
        const char* name;
        std::int32_t firstGroup, firstOffBy;    // the zone on key 40, struck first
        std::int32_t secondGroup, secondOffBy;  // the zones on key 42 (two of them: a stereo pair)
        bool firstCut;
    };
    const Case cases[] = {
        { "a closed hat cuts the open one", 0, 1, 1, 0, true },
        { "another group cuts nothing", 0, 1, 2, 0, false },
        { "no group cuts nothing", 0, 1, 0, 0, false },
        { "one exclusive class: cut, and the pair never cuts itself", 1, 1, 1, 1, true },
        { "cut only by, not cutting", 1, 0, 1, 0, false },
    };
    const auto fadeSamples = static_cast<int> (Voice::chokeFadeSeconds * hostRate);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The part, and a twin that plays only the first note: what the cut voice would have played.
        Part part (0, nullptr);
        Part twin (0, nullptr);
        // Both parts get the same open zone, but only the part under test gets the pair on key 42.
        // The twin therefore keeps playing what the open zone sounds like when nothing cuts it.
        for (auto* p : { &part, &twin })
        {
            auto* open = addNamedZone (*p, "o", 40, 40);
            open->setChokeGroup (c.firstGroup);
            open->setOffBy (c.firstOffBy);
        }
        for (const char* name : { "L", "R" })
        {
            auto* closed = addNamedZone (part, name, 42, 42);
            closed->setChokeGroup (c.secondGroup);
            closed->setOffBy (c.secondOffBy);
            // The cutting pair plays to the second bus, which leaves the first bus to the open
            // zone alone. Without this the first bus could not be compared with the twin sample by
            // sample.
            closed->setOutputBus (1);
        }

        Buses buses (2, 16);
        Buses twinBuses (2, 16);
        // The blocks are cleared before each render, so a bus that no voice plays to any more
        // reads as silent instead of holding its last sound.
        const auto renderBoth = [&]
        {
            for (auto* b : { &buses, &twinBuses })
                for (auto& block : b->blocks)
                    block.clear();
            part.render (buses.table, hostRate, tempo);
            twin.render (twinBuses.table, hostRate, tempo);
        };
        part.noteOn (40, 127);
        twin.noteOn (40, 127);
        // Four blocks of 16 samples put the open voice 64 samples into its sound before the second
        // note arrives, so the cut falls in the middle of playing and not at its start.
        for (int b = 0; b < 4; ++b)
            renderBoth();
        part.noteOn (42, 127);
        ASSERT_EQ (zonesOf (part, 42), "LR");

        // Blocks of 16: the cut voice falls linearly from its next sample and is gone after the fade.
        int rendered = 0;
        // The loop runs at least 64 samples past the fade, so its last block lies wholly after it.
        // That is why the silence check after the loop can look at just the block rendered last.
        while (rendered < fadeSamples + 64)
        {
            renderBoth();
            // The sample count carries on across blocks and is the time since the cut. The first
            // sample after the cut is expected at full level, the one halfway through the fade at
            // half, and those from fadeSamples on at zero.
            for (std::size_t i = 0; i < buses.blocks[0].left.size(); ++i, ++rendered)
            {
                const float played = buses.blocks[0].left[i];
                const float unfaded = twinBuses.blocks[0].left[i];
                if (! c.firstCut)
                    ASSERT_EQ (played, unfaded) << "sample " << rendered;
                else
                    ASSERT_NEAR (played, unfaded * std::max (0.0, 1.0 - rendered / static_cast<double> (fadeSamples)), 1e-5)
                        << "sample " << rendered;
            }
            // A cut voice stays in the list until its fade has ended, so the same check right
            // after the note-on cannot tell whether L and R cut each other. The passes after the
            // fade can.
            ASSERT_EQ (zonesOf (part, 42), "LR") << "the cutting voices play on";
            EXPECT_FALSE (buses.blocks[1].isSilent());
        }
        EXPECT_EQ (zonesOf (part, 40), c.firstCut ? "" : "o");
        EXPECT_EQ (buses.blocks[0].isSilent(), c.firstCut);
    }
}

//==============================================================================
TEST (PlayingTest, ReleaseZonesSoundWhenTheNoteEndsWithItsVelocity)
{
    // The value is the velocity for "on" and the controller value for "pedal"; the other actions
    // ignore it.
    struct Step { const char* action; std::int32_t value; const char* zonesAfter; };
    struct Case { const char* name; std::vector<Step> steps; };
    // "on"/"off" a key (60), "pedal" down (1) or up (0); the zones the key's voices play after it.
    const Case cases[] = {
        { "key up", { { "on", 90, "N" }, { "off", 0, "NR" } } },
        { "pedal holds the end until it goes up",
          { { "pedal", 1, "" }, { "on", 90, "N" }, { "off", 0, "N" }, { "pedal", 0, "NR" } } },
        { "pedal down after the key went up changes nothing",
          { { "on", 90, "N" }, { "off", 0, "NR" }, { "pedal", 1, "NR" }, { "pedal", 0, "NR" } } },
        { "a key up without a note-on sounds nothing", { { "off", 0, "" }, { "pedal", 1, "" }, { "pedal", 0, "" } } },
        { "all notes off forgets the waiting note",
          { { "pedal", 1, "" }, { "on", 90, "N" }, { "off", 0, "N" }, { "allnotesoff", 0, "N" }, { "pedal", 0, "N" } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Nothing is rendered in this test, so no voice runs out. N stays listed after its
        // note-off, and what changes from step to step is whether R has been added.
        Part part (0, nullptr);
        addNamedZone (part, "N", 60, 60, PlayMode::Loop);
        auto* release = addNamedZone (part, "R", 60, 60, PlayMode::Standard);
        release->setTrigger (Trigger::Release);
        release->setMinVelocity (80);   // the note-on's velocity decides, not a note-off's

        for (const auto& step : c.steps)
        {
            const std::string action = step.action;
            if (action == "on") part.noteOn (60, step.value);
            else if (action == "off") part.noteOff (60);
            else if (action == "pedal") part.setController (64, step.value);
            else if (action == "allnotesoff") part.setController (123, 0.0);
            EXPECT_EQ (zonesOf (part, 60), step.zonesAfter) << action << " " << step.value;
        }
        // A note-off brings no velocity of its own here, so 90 can only come from the note-on. In
        // cases where R never starts, this loop has nothing to check.
        for (const auto* voice : part.getVoices())
            if (voice->getZone() == release)
            {
                EXPECT_EQ (voice->getVelocity(), 90);
                EXPECT_TRUE (voice->isGateOpen()) << "a one-shot release zone plays out";
            }
    }

    // A release voice ignores the note-offs of the key struck again; a looping one is in its release at once.
    Part part (0, nullptr);
    auto* oneShot = addNamedZone (part, "R", 60, 60, PlayMode::Standard);
    oneShot->setTrigger (Trigger::Release);
    auto* looping = addNamedZone (part, "L", 60, 60, PlayMode::Loop);
    looping->setTrigger (Trigger::Release);
    // Both zones wait for the end of the note, so the note-on by itself creates no voice. They
    // start at the note-off, in the order they were added, which fixes the indices used below.
    part.noteOn (60, 100);
    EXPECT_EQ (zonesOf (part, 60), "");
    part.noteOff (60);
    ASSERT_EQ (zonesOf (part, 60), "RL");
    EXPECT_TRUE (part.getVoices()[0]->isGateOpen());
    EXPECT_FALSE (part.getVoices()[1]->isGateOpen());
    // The key is struck and let go again while the first one-shot release voice still exists. This
    // second note-off is aimed at the same key and must not close that voice's gate.
    part.noteOn (60, 100);
    part.noteOff (60);
    EXPECT_TRUE (part.getVoices()[0]->isGateOpen());
}

//==============================================================================
TEST (PlayingTest, VelocityCrossfadeGainsAtTheEndsAndTheMiddleOfTheirRanges)
{
    struct Case
    {
        std::int32_t inLow, inHigh, outLow, outHigh;
        CrossfadeCurve curve;
        std::int32_t velocity;
        double gain;
    };
    // At the middle of a range the equal-power curve gives the square root of one half, about
    // 0.707, where the linear curve gives 0.5.
    const double half = std::sqrt (0.5);
    // For the linear fade out from 80 to 120, velocity 90 is 10 of 40 steps in and leaves 0.75. In
    // the last row the fade in gives 75/100 = 0.75 and the fade out 1 - 15/40 = 0.625. The result
    // is the smaller of the two, not their product of about 0.47.
    const Case cases[] = {
        { 0, 0, 127, 127, CrossfadeCurve::EqualPower, 1, 1.0 },     // no fades: exactly 1
        { 0, 0, 127, 127, CrossfadeCurve::EqualPower, 127, 1.0 },
        { 20, 60, 127, 127, CrossfadeCurve::EqualPower, 20, 0.0 },  // fade in: its low end
        { 20, 60, 127, 127, CrossfadeCurve::EqualPower, 40, half }, // its middle, equal power
        { 20, 60, 127, 127, CrossfadeCurve::Linear, 40, 0.5 },      // its middle, linear
        { 20, 60, 127, 127, CrossfadeCurve::EqualPower, 60, 1.0 },  // its high end
        { 20, 60, 127, 127, CrossfadeCurve::EqualPower, 10, 0.0 },  // below it
        { 0, 0, 80, 120, CrossfadeCurve::EqualPower, 80, 1.0 },     // fade out: its low end
        { 0, 0, 80, 120, CrossfadeCurve::EqualPower, 100, half },
        { 0, 0, 80, 120, CrossfadeCurve::Linear, 90, 0.75 },
        { 0, 0, 80, 120, CrossfadeCurve::EqualPower, 120, 0.0 },    // its high end
        { 0, 0, 80, 120, CrossfadeCurve::EqualPower, 127, 0.0 },
        { 40, 40, 127, 127, CrossfadeCurve::EqualPower, 40, 1.0 },  // a fade of no width: a step
        { 40, 40, 127, 127, CrossfadeCurve::EqualPower, 39, 0.0 },
        { 0, 100, 60, 100, CrossfadeCurve::Linear, 75, 0.625 },     // both: the smaller
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.inLow << "-" << c.inHigh << " / " << c.outLow << "-" << c.outHigh
                                         << " velocity " << c.velocity);
        Part part (0, nullptr);
        auto* zone = addNamedZone (part, "X", 0, 127, PlayMode::Shot);
        // A zone gain other than 1 shows that the crossfade multiplies the zone's gain and does
        // not replace it. With the zone at the centre, both sides must come out as half the
        // crossfade gain.
        zone->setGain (0.5f);
        zone->setFadeInLow (c.inLow);
        zone->setFadeInHigh (c.inHigh);
        zone->setFadeOutLow (c.outLow);
        zone->setFadeOutHigh (c.outHigh);
        zone->setCrossfadeCurve (c.curve);

        part.noteOn (60, c.velocity);
        // A velocity that the crossfade silences still starts a voice: the rows with gain 0 expect
        // one voice as well.
        ASSERT_EQ (part.getNumVoices(), 1u);
        auto* voice = part.getVoices()[0];
        EXPECT_NEAR (voice->getCrossfadeGain(), c.gain, 1e-12);
        // Fixed at the note-on: a later edit changes only new voices.
        zone->setFadeInHigh (127);
        EXPECT_NEAR (voice->computeGains().first, 0.5 * c.gain, 1e-12);
        EXPECT_NEAR (voice->computeGains().second, 0.5 * c.gain, 1e-12);
    }
}

//==============================================================================
/** A 16-bit wave whose samples jump about, so that each read between frames shows. */
std::unique_ptr<WaveFile> jumpyWave (std::uint16_t channels, std::uint32_t frames, bool looped)
{
    std::vector<std::uint8_t> data;
    for (std::uint32_t frame = 0; frame < frames; ++frame)
        for (std::uint16_t channel = 0; channel < channels; ++channel)
        {
            // The remainder lies between 0 and 2000, so the values run from -16000 to 16000 and
            // fit in 16 bits. In the first channel frame 0 gives -16000 and frame 1 gives 14656, a
            // jump that makes a wrong neighbour or fraction easy to see.
            const auto value = static_cast<std::int16_t> ((static_cast<std::int32_t> ((frame * 7919u + channel * 104729u) % 2001u) - 1000) * 16);
            // Going through the unsigned type keeps the bit pattern and makes the split into low
            // byte and high byte well defined for negative values too.
            const auto raw = static_cast<std::uint16_t> (value);
            data.push_back (static_cast<std::uint8_t> (raw & 0xff));
            data.push_back (static_cast<std::uint8_t> (raw >> 8));
        }
    // The loop bounds are fixed at 100 and 400, so a caller that asks for a looped wave needs more
    // than 400 frames. The loop check further down builds on these two numbers.
    return std::make_unique<WaveFile> (channels, 44100u, std::uint16_t { 16 }, frames, std::move (data), 100, 400, looped);
}

/** The test's own reads: frame f of a 16-bit wave, and the two interpolators. */
double sampleAt (const WaveFile& wave, std::int64_t frame)
{
    // A frame outside the wave reads as the nearest end, so the neighbour before frame 0 is frame
    // 0 itself. The wave must have at least one frame. Loops are not considered, and only the
    // first channel is read.
    const auto last = static_cast<std::int64_t> (wave.getNumFrames()) - 1;
    return wave.getSample (0, static_cast<std::uint32_t> (std::clamp<std::int64_t> (frame, 0, last)));
}

// Predicts one sample from the frame at or before the position and its neighbours. At a fraction
// of 0.5 the linear read takes half of p1 and half of p2, while the cubic one weighs the four
// frames -0.0625, 0.5625, 0.5625 and -0.0625. At a fraction of 0 all three kinds give p1.
double expectedRead (const WaveFile& wave, Interpolation kind, double position)
{
    const auto frame = static_cast<std::int64_t> (std::floor (position));
    const double t = position - std::floor (position);
    const double p0 = sampleAt (wave, frame - 1), p1 = sampleAt (wave, frame), p2 = sampleAt (wave, frame + 1), p3 = sampleAt (wave, frame + 2);
    switch (kind)
    {
        case Interpolation::Linear: return p1 * (1.0 - t) + p2 * t;
        case Interpolation::Cubic:
            // Catmull-Rom in its basis form.
            return 0.5 * ((-t * t * t + 2 * t * t - t) * p0 + (3 * t * t * t - 5 * t * t + 2) * p1
                          + (-3 * t * t * t + 4 * t * t + t) * p2 + (t * t * t - t * t) * p3);
        case Interpolation::None:
        default: return p1;
    }
}

// The first part compares a whole block with the formulas above for each kind of interpolation.
// The second looks at a single sample whose right neighbour lies across the end of a loop.
TEST (PlayingTest, InterpolationReadsBetweenFramesAsItsCurveSays)
{
    for (const auto kind : { Interpolation::None, Interpolation::Linear, Interpolation::Cubic })
    {
        SCOPED_TRACE (Zone::interpolationName (kind));
        auto zone = makeZone ({ .frames = 10 }, PlayMode::Shot);
        zone->setWave (jumpyWave (1, 3000, false));
        zone->setDetune (37.0f);   // a step that is no binary fraction
        zone->setInterpolation (kind);
        // With the filter off, full velocity and the zone at the centre, the voice puts out the
        // interpolated value unscaled, which is what allows the comparison without any gain.
        zone->getFilter()->setType (FilterType::None);

        Part part (0, nullptr);
        Voice voice (&part.getChannelState(), zone.get(), 60, 127);
        const double step = voice.computeStep (hostRate);
        // The step is about 0.94 frames, so 1000 samples use less than a third of the 3000 frames.
        // The voice cannot reach the end of the wave, and render must report it as still alive.
        StereoBlock block (1000);
        ASSERT_TRUE (voice.render (block.l(), block.r(), block.size(), hostRate, tempo));

        // The position is summed step by step. Multiplying the index by the step rounds
        // differently and could land on the other side of a frame boundary, where the read without
        // interpolation, compared exactly, would give another frame.
        double position = 0.0;
        for (std::size_t i = 0; i < block.size(); ++i)
        {
            const double expected = expectedRead (*zone->getWave(), kind, position);
            if (kind == Interpolation::None)
                ASSERT_EQ (block.left[i], static_cast<float> (expected)) << "sample " << i;   // exactly the frame
            else
                ASSERT_NEAR (block.left[i], expected, 2e-6) << "sample " << i;
            ASSERT_EQ (block.left[i], block.right[i]);
            position += step;
        }
    }

    // Through a loop's end the neighbours are the loop's start frames.
    auto zone = makeZone ({ .frames = 10 }, PlayMode::Loop);
    zone->setWave (jumpyWave (1, 500, true));
    zone->setInterpolation (Interpolation::Linear);
    zone->setKeyTrack (0.0f);
    // The wave rate alone gives a step of 44100/48000, so the detune, about -1053 cents, brings it
    // to one half. Key tracking is off, so the note adds nothing. The detune is a float, which is
    // why the step is only near 0.5 and is read back from the voice below.
    zone->setDetune (1200.0f * std::log2 (48000.0 / 44100.0 * 0.5));   // half a frame per sample
    Part part (0, nullptr);
    Voice voice (&part.getChannelState(), zone.get(), 60, 127);
    const double step = voice.computeStep (hostRate);
    ASSERT_NEAR (step, 0.5, 1e-6);
    StereoBlock block (800);
    ASSERT_TRUE (voice.render (block.l(), block.r(), block.size(), hostRate, tempo));
    const auto& wave = *zone->getWave();
    double position = 0.0;
    // After 799 steps the position is about 399.5. The last sample of the block therefore lies
    // between frame 399, the last in the loop, and its follower.
    for (int i = 0; i < 799; ++i)
        position += step;
    ASSERT_EQ (std::floor (position), 399.0);
    const double t = position - 399.0;
    // The follower must be frame 100, the loop's start. Frame 400 also exists in this wave but
    // holds -15728 where frame 100 holds 8080, so a read that runs past the loop's end gives a
    // clearly different sample.
    EXPECT_NEAR (block.left[799], (1.0 - t) * wave.getSample (0, 399) + t * wave.getSample (0, 100), 1e-6);
}

// Two voices with the same zone and seed play side by side, one through the block render and one
// through the per-sample render. After each block their output and positions must be identical,
// over all combinations of the settings looped through here.
TEST (PlayingTest, InterpolatedBlockRenderMatchesThePerSampleRenderBitForBit)
{
    int combinations = 0;
    for (const auto kind : { Interpolation::Linear, Interpolation::Cubic })
        for (const auto mode : { PlayMode::Standard, PlayMode::Loop, PlayMode::Shot, PlayMode::LoopUntilRelease })
            for (const bool reversed : { false, true })
                for (const std::uint16_t channels : { 1, 2 })
                    for (const std::uint16_t bits : { 8, 16, 24, 32 })
                        for (const bool choked : { false, true })
                        {
                            SCOPED_TRACE (testing::Message() << Zone::interpolationName (kind) << " mode " << static_cast<int> (mode)
                                                             << (reversed ? " reversed" : "") << " " << channels << "ch " << bits
                                                             << "-bit" << (choked ? " choked" : ""));
                            ++combinations;
                            auto zone = makeZone ({ .frames = 3000, .sampleRate = 44100, .channels = channels, .bits = bits,
                                                    .loopStart = 1000, .loopEnd = 2000, .looped = true }, mode);
                            zone->setInterpolation (kind);
                            zone->setReverse (reversed);
                            zone->setPan (-0.3f);
                            zone->setDetune (-23.0f);
                            zone->getFilter()->setType (FilterType::LowPass);
                            zone->getFilter()->setCutoff (0.4);
                            zone->getAEG()->setAttack (0.05);
                            zone->getAEG()->setRelease (0.08);
                            zone->getLfo (0)->setFrequency (7.0);
                            // The LFO moves the pitch while the voice plays, so the step does not
                            // stay constant and the two renders have to agree on how it changes.
                            routeSlot (*zone, 0, ModSource::LFO1, ModDestination::Pitch, 2.0);

                            Part part (0, nullptr);
                            // A voice takes its random value from rand() when it is created.
                            // Seeding again before the second voice gives both the same value.
                            std::srand (3);
                            Voice fast (&part.getChannelState(), zone.get(), 67, 101);
                            std::srand (3);
                            Voice reference (&part.getChannelState(), zone.get(), 67, 101);
                            // The uneven sizes, down to a single sample, make the block render
                            // stop and resume at many different points. One round is 1069 samples,
                            // so the choke comes after 640 samples and the note-off after 2138.
                            const std::uint64_t blockSizes[] = { 512, 1, 127, 300, 129 };
                            for (std::size_t b = 0; b < 30; ++b)
                            {
                                if (b == 10)
                                {
                                    fast.noteOff();
                                    reference.noteOff();
                                }
                                if (choked && b == 3)
                                {
                                    fast.choke();
                                    reference.choke();
                                }
                                const auto count = blockSizes[b % std::size (blockSizes)];
                                StereoBlock fastBlock (count);
                                StereoBlock referenceBlock (count);
                                const bool fastAlive = fast.render (fastBlock.l(), fastBlock.r(), count, hostRate, tempo);
                                const bool referenceAlive = reference.renderReference (referenceBlock.l(), referenceBlock.r(), count, hostRate, tempo);
                                ASSERT_EQ (fastAlive, referenceAlive) << "block " << b;
                                // Comparing bytes is stricter than comparing floats: a negative
                                // zero against a positive one counts as a difference.
                                ASSERT_EQ (std::memcmp (fastBlock.l(), referenceBlock.l(), count * sizeof (float)), 0) << "block " << b;
                                ASSERT_EQ (std::memcmp (fastBlock.r(), referenceBlock.r(), count * sizeof (float)), 0) << "block " << b;
                                // Equal positions show that both voices start the next block from
                                // the same place, so a drift is reported in the block where it
                                // begins.
                                ASSERT_EQ (fast.getPosition(), reference.getPosition()) << "block " << b;
                                if (! fastAlive)
                                    break;
                            }
                        }
    // Each factor is the length of one of the loops above. A value added to a loop has to be added
    // here too.
    EXPECT_EQ (combinations, 2 * 4 * 2 * 2 * 4 * 2);
}

/** A 16-bit wave over the whole sample range, from a fixed hash of frame and
    channel (the first frames hold both extremes), so that a neighbour read
    from the wrong frame, a sign lost in unpacking or a curve evaluated in
    another order changes the bits. */
std::unique_ptr<WaveFile> fullRangeWave (std::uint16_t channels, std::uint32_t frames, std::uint32_t rate,
                                         std::int64_t loopStart, std::int64_t loopEnd, bool looped)
{
    std::vector<std::uint8_t> data;
    for (std::uint32_t frame = 0; frame < frames; ++frame)
        for (std::uint16_t channel = 0; channel < channels; ++channel)
        {
            // The arithmetic is unsigned and wraps by definition, so the wave is the same on every
            // run. Adding 1 to frame and channel keeps the very first sample from hashing to plain
            // zero.
            auto hash = (frame + 1u) * 2654435761u ^ (channel + 1u) * 40503u;
            hash ^= hash >> 15;
            // Keeps the upper 16 bits of the 32-bit product, so the samples spread over the whole
            // signed range once they are read as 16-bit values.
            auto raw = static_cast<std::uint16_t> (hash * 2246822519u >> 16);
            // In the first channel frame 0 is -32768 and frame 1 is 32767; in the second it is the
            // other way round. The read between these two frames therefore spans the largest
            // possible difference.
            if (frame < 2)
                raw = (frame + channel) % 2 == 0 ? 0x8000u : 0x7fffu;
            data.push_back (static_cast<std::uint8_t> (raw & 0xff));
            data.push_back (static_cast<std::uint8_t> (raw >> 8));
        }
    return std::make_unique<WaveFile> (channels, rate, std::uint16_t { 16 }, frames, std::move (data), loopStart, loopEnd, looped);
}

/* The block render reads 16-bit waves between frames eight samples at a time
   where the processor has AVX2, and falls back to a sample at a time around
   the wave's edges and a loop's wrap. Steps below, at and above one frame,
   steps that are no binary fractions, tiny ones that stay between the first
   frames, loops of a few frames that wrap inside every eight, reversed play,
   voices that start at the last frame and waves too short for a wide read:
   wide and baseline alike, every sample must be the per-sample render's. */
TEST (PlayingTest, WideReadsBetweenFramesMatchThePerSampleRenderBitForBit)
{
    // The step is waveRate / 48000, shifted by the detune: 65760 gives 1.37, and a rate of 1 gives
    // about 0.00002. A loopEnd of 0 marks a wave without a loop.
    struct WideCase
    {
        const char* name;
        PlayMode mode;
        bool reversed;
        std::uint32_t frames;
        std::uint32_t waveRate;   // against the host's 48000: the step
        float detune;             // cents
        std::int64_t loopStart;
        std::int64_t loopEnd;
    };
    // Up to 80 blocks make 10300 samples. In that time the tiny step covers about a fifth of a
    // frame and the step of 0.001 about ten frames, while a step of 7.3 uses up 3000 frames within
    // the first block of 512. In the loop of nine frames, eight samples at 2.9 cover some 23
    // frames and so wrap more than once.
    const WideCase cases[] = {
        { "step 0.5", PlayMode::Standard, false, 3000, 24000, 0.0f, 0, 0 },
        { "step 0.999", PlayMode::Standard, false, 3000, 47952, 0.0f, 0, 0 },
        { "step 1", PlayMode::Shot, false, 3000, 48000, 0.0f, 0, 0 },
        { "step a hair above 1", PlayMode::Shot, false, 3000, 48000, 1e-4f, 0, 0 },
        { "step 1.37", PlayMode::Standard, false, 3000, 65760, 0.0f, 0, 0 },
        { "step 2.9", PlayMode::Standard, false, 3000, 139200, 0.0f, 0, 0 },
        { "step 7.3, to the end", PlayMode::Shot, false, 3000, 350400, 0.0f, 0, 0 },
        { "a tiny step, among the first frames", PlayMode::Shot, false, 3000, 1, 0.0f, 0, 0 },
        { "step 0.001", PlayMode::Standard, false, 3000, 48, 0.0f, 0, 0 },
        { "reversed from the last frame, step 1.37", PlayMode::Standard, true, 3000, 65760, 0.0f, 0, 0 },
        { "reversed, step 0.5, to the first frame", PlayMode::Shot, true, 600, 24000, 0.0f, 0, 0 },
        { "loop to the last frame, step 1.37", PlayMode::Loop, false, 3000, 65760, 0.0f, 1000, 3000 },
        { "loop from the first frame, step 2.9", PlayMode::Loop, false, 400, 139200, 0.0f, 0, 300 },
        { "loop of nine frames, step 2.9", PlayMode::Loop, false, 3000, 139200, 0.0f, 500, 509 },
        { "loop of three frames, step 0.999", PlayMode::Loop, false, 3000, 47952, 0.0f, 500, 503 },
        { "loop until release, step 0.5", PlayMode::LoopUntilRelease, false, 2000, 24000, 0.0f, 100, 140 },
        { "reversed loop, step 2.9", PlayMode::Loop, true, 3000, 139200, 0.0f, 1000, 1100 },
        { "reversed loop from the first frame, step 0.999", PlayMode::LoopUntilRelease, true, 3000, 47952, 0.0f, 0, 300 },
        { "step 0.05, a short wave to its last frame", PlayMode::Standard, false, 40, 2400, 0.0f, 0, 0 },
        { "step 0.05, reversed from the last frame", PlayMode::Standard, true, 40, 2400, 0.0f, 0, 0 },
        { "step 0.05, a loop of eight frames", PlayMode::Loop, false, 16, 2400, 0.0f, 4, 12 },
        { "step 0.05, a reversed loop of eight frames", PlayMode::Loop, true, 16, 2400, 0.0f, 4, 12 },
        { "a wave of four frames, looped, step 0.37", PlayMode::Loop, false, 4, 17760, 0.0f, 0, 4 },
        { "a wave of twelve frames, step 1", PlayMode::Standard, false, 12, 48000, 0.0f, 0, 0 },
        { "a wave of three frames, looped, step 1", PlayMode::Loop, false, 3, 48000, 0.0f, 0, 3 },
    };
    // Sizes of 7, 8 and 9 lie just below, at and just above one group of eight samples, and the
    // single sample shifts where the following groups begin.
    const std::uint64_t blockSizes[] = { 512, 1, 7, 8, 9, 129, 64, 300 };

    int combinations = 0;
    for (const bool baseline : { false, true })
        for (const auto& c : cases)
            for (const auto kind : { Interpolation::Linear, Interpolation::Cubic })
                for (const std::uint16_t channels : { 1, 2 })
                    for (const float pan : { 0.0f, 0.4f })
                    {
                        // The scope object exists only in baseline runs and ends with each pass,
                        // so it cannot carry over into the next combination. It is declared before
                        // the voices and so outlives them.
                        std::optional<BaselineScope> baselineOnly;
                        if (baseline)
                            baselineOnly.emplace();
                        SCOPED_TRACE (testing::Message() << c.name << ", " << Zone::interpolationName (kind) << ", "
                                                         << (channels == 1 ? "mono" : "stereo") << (pan == 0.0f ? ", centre" : ", off centre")
                                                         << (baseline ? ", baseline" : ""));
                        ++combinations;
                        const bool looped = c.loopEnd > 0;
                        auto zone = makeZone ({}, c.mode);
                        zone->setWave (fullRangeWave (channels, c.frames, c.waveRate, c.loopStart, c.loopEnd, looped));
                        zone->setInterpolation (kind);
                        zone->setReverse (c.reversed);
                        zone->setDetune (c.detune);
                        // Off the centre the two sides need different gains, so both the equal and
                        // the unequal case go through the comparison.
                        zone->setPan (pan);
                        zone->getFilter()->setType (FilterType::None);

                        // The voices are created without a part and receive a null channel state,
                        // so no controller takes part in this comparison.
                        Voice fast (nullptr, zone.get(), 60, 101);
                        Voice reference (nullptr, zone.get(), 60, 101);
                        // Two silent blocks would also match bit for bit, so the samples that are
                        // not zero are counted to show that there was something to compare.
                        std::uint64_t sounding = 0;
                        for (std::size_t b = 0; b < 80; ++b)
                        {
                            if (b == 60)
                            {
                                fast.noteOff();
                                reference.noteOff();
                            }
                            const auto count = blockSizes[b % std::size (blockSizes)];
                            StereoBlock fastBlock (count);
                            StereoBlock referenceBlock (count);
                            const bool fastAlive = fast.render (fastBlock.l(), fastBlock.r(), count, hostRate, tempo);
                            const bool referenceAlive = reference.renderReference (referenceBlock.l(), referenceBlock.r(), count, hostRate, tempo);
                            ASSERT_EQ (fastAlive, referenceAlive) << "block " << b;
                            ASSERT_EQ (std::memcmp (fastBlock.l(), referenceBlock.l(), count * sizeof (float)), 0) << "block " << b;
                            ASSERT_EQ (std::memcmp (fastBlock.r(), referenceBlock.r(), count * sizeof (float)), 0) << "block " << b;
                            ASSERT_EQ (fast.getPosition(), reference.getPosition()) << "block " << b;
                            sounding += static_cast<std::uint64_t> (std::count_if (fastBlock.left.begin(), fastBlock.left.end(),
                                                                                   [] (float x) { return x != 0.0f; }));
                            if (! fastAlive)
                                break;
                        }
                        EXPECT_GT (sounding, 0u);   // the voice played, not only ended
                    }
    // The expected count follows the size of the table, so a new row needs no change here, whereas
    // a new value in one of the inner loops does.
    EXPECT_EQ (combinations, 2 * static_cast<int> (std::size (cases)) * 2 * 2 * 2);
}

//==============================================================================
TEST (PlayingTest, WarmNotesOverEveryPlayingSettingAllocateNothing)
{
    Multi multi;
    multi.prepare (256, 256);
    auto* part = multi.getPart (0);
    // The three zones take turns on each key. Only the first is in the choke group, but all of
    // them are off by it, so its turns cut voices that still sound. The random range leaves out a
    // fifth of the values, so now and then a turn passes in silence.
    for (int k = 1; k <= 3; ++k)
    {
        auto* zone = addNamedZone (*part, "rr", 36, 96);
        zone->setSequenceLength (3);
        zone->setSequencePosition (k);
        zone->setChokeGroup (k == 1 ? 1 : 0);
        zone->setOffBy (1);
        zone->setRandomHigh (0.8f);
        zone->setInterpolation (k == 2 ? Interpolation::Cubic : Interpolation::Linear);
    }
    auto* release = addNamedZone (*part, "r", 36, 96, PlayMode::Standard);
    release->setTrigger (Trigger::Release);
    release->setFadeInHigh (100);
    Buses buses (1, 256);

    const auto play = [&] (int first, int count)
    {
        for (int block = first; block < first + count; ++block)
        {
            // The notes walk over twelve keys from 36 to 91, each struck again after twelve
            // blocks, while the velocity climbs from 1 to 127 and starts over.
            multi.noteOn (0, 36 + (block * 5) % 60, 1 + block % 127);
            // Each key is let go two blocks after it was struck. In the first two blocks the
            // remainder is negative and gives keys 26 and 31, which were never struck and lie
            // below the zones.
            multi.noteOff (0, 36 + ((block - 2) * 5) % 60);
            // The pedal is down for seven blocks and up for seven. Keys let go while it is down
            // end together when it rises, so several release voices start at once.
            multi.setController (0, 64, (block / 7) % 2 == 0 ? 1.0 : 0.0);
            multi.render (buses.table, hostRate, tempo);
        }
    };
    // The 60 warm-up blocks strike each of the twelve keys five times and take the pedal through
    // four full cycles, so storage that grows with use can reach its size before counting begins.
    // The counted run continues at block 60 without a break in the pattern.
    play (0, 60);

    long allocations = 0;
    {
        const AllocationProbe::Counting counting;
        play (60, 300);
        // The count is read while the counting scope is still open and checked after it has
        // closed, so nothing the test framework allocates for the check is included.
        allocations = counting.count();
    }
    EXPECT_EQ (allocations, 0);
}

} // namespace
