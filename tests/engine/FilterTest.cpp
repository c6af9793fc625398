#include "engine/core/BaselineScope.h"
#include "engine/shaping/FilterState.h"
#include "engine/voice/FilterMix.h"
#include "support/ReferenceFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <optional>
#include <random>
#include <vector>

using SamplerEngine::BaselineScope;
using SamplerEngine::FilterMix;
using SamplerEngine::FilterSettings;
using SamplerEngine::FilterState;
using SamplerEngine::FilterType;
using TestSupport::referenceFilter;

namespace
{
    constexpr double rate48k = 48000.0;
    constexpr std::uint32_t blockSize = 512;

    FilterSettings makeSettings (FilterType type, double cutoff, double resonance)
    {
        FilterSettings s;
        s.setType (type);
        s.setCutoff (cutoff);
        s.setResonance (resonance);
        return s;
    }

    /** A voice's filter started from those settings, with its modulation inputs set. */
    FilterState makeFilter (FilterType type, double cutoff, double resonance, double cutoffMod = 0.0, double resonanceMod = 0.0)
    {
        FilterState f;
        f.startFrom (makeSettings (type, cutoff, resonance));
        f.setCutoffMod (cutoffMod);
        f.setResonanceMod (resonanceMod);
        return f;
    }

    /** The engine's filter over count samples, in place: a group of one
        (FilterMix::addOne), its output added into silence. */
    void filterInPlace (FilterState& f, float* left, float* right, std::uint32_t count, double sampleRate)
    {
        std::vector<float> outLeft (count, 0.0f), outRight (count, 0.0f);
        FilterMix::addOne (f, left, right, outLeft.data(), outRight.data(), count, sampleRate);
        std::copy (outLeft.begin(), outLeft.end(), left);
        std::copy (outRight.begin(), outRight.end(), right);
    }

    /** The normalised cutoff that puts fc at the given frequency. */
    double cutoffFor (double hz)
    {
        return (hz - 1.0) / 15999.0;
    }

    struct Stereo
    {
        std::vector<float> left, right;
    };

    Stereo whiteNoise (std::size_t count, unsigned seed)
    {
        std::mt19937 generator (seed);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        Stereo s { std::vector<float> (count), std::vector<float> (count) };
        for (std::size_t i = 0; i < count; ++i)
        {
            s.left[i] = noise (generator);
            s.right[i] = noise (generator);
        }
        return s;
    }

    void processInBlocks (FilterState& f, Stereo& s, double sampleRate)
    {
        for (std::size_t start = 0; start < s.left.size(); start += blockSize)
        {
            const auto n = static_cast<std::uint32_t> (std::min<std::size_t> (blockSize, s.left.size() - start));
            filterInPlace (f, s.left.data() + start, s.right.data() + start, n, sampleRate);
        }
    }

    /** Steady-state gain of the filter for a sine, from the RMS over the last half second. */
    double sineGain (FilterState f, double hz, double sampleRate)
    {
        const auto count = static_cast<std::size_t> (2.0 * sampleRate);
        Stereo s { std::vector<float> (count), std::vector<float> (count) };
        for (std::size_t i = 0; i < count; ++i)
            s.left[i] = s.right[i] = static_cast<float> (std::sin (2.0 * std::numbers::pi * hz * static_cast<double> (i) / sampleRate));
        processInBlocks (f, s, sampleRate);

        double sumIn = 0.0, sumOut = 0.0;
        for (auto i = count / 2; i < count; ++i)
        {
            const double x = std::sin (2.0 * std::numbers::pi * hz * static_cast<double> (i) / sampleRate);
            sumIn += x * x;
            sumOut += static_cast<double> (s.right[i]) * s.right[i];
        }
        return std::sqrt (sumOut / sumIn);
    }
}

TEST (Filter, DefaultsPassTheSignalUnchanged)
{
    const FilterSettings record;
    EXPECT_EQ (record.getType(), FilterType::None);
    EXPECT_EQ (record.getCutoff(), 1.0);
    EXPECT_EQ (record.getResonance(), 0.0);

    FilterState f;
    EXPECT_EQ (f.getType(), FilterType::None);
    EXPECT_EQ (f.getSettings().cutoff, 1.0);
    EXPECT_EQ (f.getSettings().resonance, 0.0);
    EXPECT_EQ (f.getCutoffMod(), 0.0);
    EXPECT_EQ (f.getResonanceMod(), 0.0);
    EXPECT_EQ (f.getMemory(), (FilterState::Memory {}));

    // None, and any unknown type, is an identity that still runs its memory.
    for (const auto type : { FilterType::None, static_cast<FilterType> (7), static_cast<FilterType> (0) })
    {
        f.copySettingsFrom (makeSettings (type, 1.0, 0.0));
        auto s = whiteNoise (1000, 1);
        const auto original = s;
        processInBlocks (f, s, rate48k);
        EXPECT_EQ (s.left, original.left);
        EXPECT_EQ (s.right, original.right);
        EXPECT_EQ (f.getMemory()[0], static_cast<double> (original.left.back()));
        EXPECT_EQ (f.getMemory()[6], static_cast<double> (original.right.back()));
    }
}

TEST (Filter, SettersClampAndReturnTheStoredValue)
{
    FilterSettings f;
    EXPECT_EQ (f.setCutoff (1.7), 1.0);
    EXPECT_EQ (f.getCutoff(), 1.0);
    EXPECT_EQ (f.setCutoff (-3.0), 0.0);
    EXPECT_EQ (f.setCutoff (0.25), 0.25);
    EXPECT_EQ (f.setResonance (-0.2), 0.0);
    EXPECT_EQ (f.getResonance(), 0.0);
    EXPECT_EQ (f.setResonance (2.0), 1.0);
    EXPECT_EQ (f.setResonance (0.6), 0.6);

    // Modulations and the type are stored as given.
    FilterState voice;
    voice.setCutoffMod (-12.5);
    voice.setResonanceMod (250.0);
    f.setType (static_cast<FilterType> (9));
    voice.copySettingsFrom (f);
    EXPECT_EQ (voice.getCutoffMod(), -12.5);
    EXPECT_EQ (voice.getResonanceMod(), 250.0);
    EXPECT_EQ (static_cast<int> (f.getType()), 9);
    EXPECT_EQ (static_cast<int> (voice.getType()), 9);
    EXPECT_EQ (voice.getSettings().cutoff, 0.25);
    EXPECT_EQ (voice.getSettings().resonance, 0.6);
}

TEST (Filter, TypeNamesAndList)
{
    EXPECT_STREQ (SamplerEngine::filterTypeName (FilterType::None), "None");
    EXPECT_STREQ (SamplerEngine::filterTypeName (FilterType::LowPass), "LowPass");
    EXPECT_STREQ (SamplerEngine::filterTypeName (FilterType::HighPass), "HighPass");
    EXPECT_STREQ (SamplerEngine::filterTypeName (static_cast<FilterType> (4)), "None");
    EXPECT_EQ (SamplerEngine::allFilterTypes(), (std::vector<FilterType> { FilterType::None, FilterType::LowPass, FilterType::HighPass }));
}

TEST (Filter, StartClearsMemoryAndModulationCopySettingsKeepsBoth)
{
    auto running = makeFilter (FilterType::LowPass, 0.3, 0.5, 1.5, -20.0);
    auto s = whiteNoise (100, 2);
    processInBlocks (running, s, rate48k);
    ASSERT_NE (running.getMemory()[4], 0.0);

    // Settings copied during a note: the memory and the modulation run on.
    const auto memoryBefore = running.getMemory();
    const auto zone = makeSettings (FilterType::HighPass, 0.9, 0.1);
    running.copySettingsFrom (zone);
    EXPECT_EQ (running.getType(), FilterType::HighPass);
    EXPECT_EQ (running.getSettings().cutoff, 0.9);
    EXPECT_EQ (running.getSettings().resonance, 0.1);
    EXPECT_EQ (running.getCutoffMod(), 1.5);
    EXPECT_EQ (running.getResonanceMod(), -20.0);
    EXPECT_EQ (running.getMemory(), memoryBefore);

    // A new note on the same voice object: the record's settings and nothing else.
    running.startFrom (makeSettings (FilterType::LowPass, 0.4, 0.2));
    EXPECT_EQ (running.getMemory(), (FilterState::Memory {}));
    EXPECT_EQ (running.getType(), FilterType::LowPass);
    EXPECT_EQ (running.getSettings().cutoff, 0.4);
    EXPECT_EQ (running.getSettings().resonance, 0.2);
    EXPECT_EQ (running.getCutoffMod(), 0.0);
    EXPECT_EQ (running.getResonanceMod(), 0.0);
}

TEST (Filter, LowPassHasUnityGainAtDcForEverySetting)
{
    for (const double cutoff : { 0.01, 0.1, 0.25, 0.5, 0.75, 1.0 })
        for (const double resonance : { 0.0, 0.3, 0.7, 1.0 })
            for (const double sampleRate : { 44100.0, 48000.0, 96000.0 })
            {
                auto f = makeFilter (FilterType::LowPass, cutoff, resonance);
                const auto count = static_cast<std::size_t> (2.0 * sampleRate);
                Stereo s { std::vector<float> (count, 1.0f), std::vector<float> (count, 1.0f) };
                processInBlocks (f, s, sampleRate);
                EXPECT_NEAR (f.getMemory()[4], 1.0, 1e-9) << cutoff << " " << resonance << " " << sampleRate;
                EXPECT_NEAR (f.getMemory()[6], 1.0, 1e-9) << cutoff << " " << resonance << " " << sampleRate;
            }
}

TEST (Filter, HighPassHasUnityGainAtNyquistForEverySetting)
{
    for (const double cutoff : { 0.1, 0.5, 1.0 })
        for (const double resonance : { 0.0, 0.5, 1.0 })
        {
            auto f = makeFilter (FilterType::HighPass, cutoff, resonance);
            const std::size_t count = 96000;
            Stereo s { std::vector<float> (count), std::vector<float> (count) };
            for (std::size_t i = 0; i < count; ++i)
                s.left[i] = s.right[i] = (i % 2 == 0) ? 1.0f : -1.0f;
            processInBlocks (f, s, rate48k);
            // The last input was -1 (count is even).
            EXPECT_NEAR (f.getMemory()[4], -1.0, 1e-9) << cutoff << " " << resonance;
            EXPECT_NEAR (f.getMemory()[5], 1.0, 1e-9) << cutoff << " " << resonance;
        }
}

TEST (Filter, GainAtTheCutoffIsTheReciprocalDamping)
{
    // The prewarped design puts |H(fc)| at exactly 1/m: 1/sqrt2 without resonance, Q at full.
    const struct { FilterType type; double hz, resonance, resonanceMod, sampleRate, gain; } cases[] = {
        { FilterType::LowPass, 1000.0, 0.0, 0.0, 48000.0, 1.0 / std::numbers::sqrt2 },
        { FilterType::HighPass, 1000.0, 0.0, 0.0, 48000.0, 1.0 / std::numbers::sqrt2 },
        { FilterType::LowPass, 12000.0, 0.0, 0.0, 48000.0, 1.0 / std::numbers::sqrt2 },
        { FilterType::HighPass, 250.0, 0.0, 0.0, 44100.0, 1.0 / std::numbers::sqrt2 },
        { FilterType::LowPass, 1000.0, 1.0, 0.0, 48000.0, 10.0 },
        { FilterType::LowPass, 1000.0, 0.4, 80.0, 48000.0, 10.0 },     // r clamps to 1: m = 0.1
        { FilterType::HighPass, 3000.0, 0.9, -40.0, 48000.0, 1.0 / (1.314213562373095 * 0.5 + 0.1) },
    };
    for (const auto& c : cases)
    {
        const auto f = makeFilter (c.type, cutoffFor (c.hz), c.resonance, 0.0, c.resonanceMod);
        EXPECT_NEAR (sineGain (f, c.hz, c.sampleRate), c.gain, c.gain * 1e-3)
            << SamplerEngine::filterTypeName (c.type) << " " << c.hz << " Hz, r " << c.resonance;
    }

    // Well below and above the cutoff the low-pass passes and stops.
    const auto lowPass = makeFilter (FilterType::LowPass, cutoffFor (1000.0), 0.0);
    EXPECT_NEAR (sineGain (lowPass, 50.0, rate48k), 1.0, 1e-3);
    EXPECT_LT (sineGain (lowPass, 10000.0, rate48k), 0.011);
}

TEST (Filter, LowestCutoffSilencesLowPassAndOpensHighPass)
{
    EXPECT_LT (sineGain (makeFilter (FilterType::LowPass, 0.0, 0.0), 1000.0, rate48k), 1e-5);
    EXPECT_NEAR (sineGain (makeFilter (FilterType::HighPass, 0.0, 0.0), 1000.0, rate48k), 1.0, 1e-5);
}

TEST (Filter, ModulatedSettingsAreClampedLikeTheirEquivalents)
{
    const struct { double cutoff, cutoffMod, resonance, resonanceMod, sameCutoff, sameResonance; } cases[] = {
        { 0.5, 1.0, 0.2, 0.0, 1.0, 0.2 },       // 2^1 x 0.5 = 1.0
        { 0.5, 2.0, 0.2, 0.0, 1.0, 0.2 },       // 2.0 clamps to 1.0
        { 0.5, -1.0, 0.2, 0.0, 0.25, 0.2 },     // 4000.75 Hz
        { 0.75, 1.0, 0.2, 0.0, 1.0, 0.2 },      // 1.5 clamps to 1.0
        { 0.3, 0.0, 0.4, 80.0, 0.3, 1.0 },      // r = 1.2 clamps to 1.0
        { 0.3, 0.0, 0.4, -90.0, 0.3, 0.0 },
        { 0.3, 0.0, 0.4, 20.0, 0.3, 0.6 },
    };
    for (const auto type : { FilterType::LowPass, FilterType::HighPass })
        for (const auto& c : cases)
        {
            auto modulated = makeFilter (type, c.cutoff, c.resonance, c.cutoffMod, c.resonanceMod);
            auto plain = makeFilter (type, c.sameCutoff, c.sameResonance);
            auto a = whiteNoise (2000, 3);
            auto b = a;
            processInBlocks (modulated, a, rate48k);
            processInBlocks (plain, b, rate48k);
            EXPECT_EQ (a.left, b.left) << c.cutoff << " " << c.cutoffMod << " " << c.resonance << " " << c.resonanceMod;
            EXPECT_EQ (a.right, b.right);
        }
}

TEST (Filter, SplitBlocksGiveTheSameSamplesAsOneBlock)
{
    for (const auto type : { FilterType::LowPass, FilterType::HighPass, FilterType::None })
    {
        auto whole = makeFilter (type, 0.37, 0.8, 0.5, 10.0);
        auto split = whole;
        auto a = whiteNoise (1000, 4);
        auto b = a;
        filterInPlace (whole, a.left.data(), a.right.data(), 1000, rate48k);
        filterInPlace (split, b.left.data(), b.right.data(), 300, rate48k);
        filterInPlace (split, b.left.data() + 300, b.right.data() + 300, 0, rate48k);   // no-op
        filterInPlace (split, b.left.data() + 300, b.right.data() + 300, 700, rate48k);
        EXPECT_EQ (0, std::memcmp (a.left.data(), b.left.data(), 1000 * sizeof (float)));
        EXPECT_EQ (0, std::memcmp (a.right.data(), b.right.data(), 1000 * sizeof (float)));
        EXPECT_EQ (whole.getMemory(), split.getMemory());
    }
}

TEST (Filter, GroupsGiveEachFilterItsOwnSamplesBitForBit)
{
    // Groups of every size up to past two full ones (a group runs at most
    // four stereo filters side by side), with every type, settings and rates
    // per filter, over blocks of odd lengths that carry the memory on,
    // including blocks of none and of fewer samples than a stretch: the
    // group, a group of one for each filter (addOne) and the plain recursion
    // followed by a plain mix leave the same bits.
    const FilterType types[] = { FilterType::LowPass, FilterType::HighPass, FilterType::None };
    const std::uint32_t blockLengths[] = { 512, 1, 2, 3, 0, 63, 64, 65, 200, 129 };
    constexpr std::size_t fullGroup = FilterMix::maxLanes / 2;

    for (std::size_t run = 0; run < 2 * (2 * fullGroup + 2); ++run)
    {
        const auto size = run / 2;
        std::optional<BaselineScope> baselineOnly;
        if (run % 2 == 0)
            baselineOnly.emplace();
        SCOPED_TRACE (size);
        std::vector<FilterState> grouped, single, alone;
        std::vector<Stereo> dry, groupedOut, singleOut, aloneOut;
        for (std::size_t f = 0; f < size; ++f)
        {
            const double d = static_cast<double> (f);
            grouped.push_back (makeFilter (types[f % 3], 0.05 + 0.09 * d, 0.11 * d, 0.3 - 0.2 * d, 5.0 * d));
            dry.push_back (whiteNoise (1200, static_cast<unsigned> (10 + f)));
            if (f % 2 == 1)
                dry.back().right = dry.back().left;   // one lane for both sides
            groupedOut.push_back (whiteNoise (1200, static_cast<unsigned> (40 + f)));
        }
        single = alone = grouped;
        singleOut = aloneOut = groupedOut;

        for (const double sampleRate : { rate48k, 22050.0 })
        {
            std::uint32_t start = 0;
            for (const auto length : blockLengths)
            {
                const auto at = start % 600;
                FilterMix mix (length, sampleRate);
                for (std::size_t f = 0; f < size; ++f)
                {
                    mix.add (grouped[f], dry[f].left.data() + at, dry[f].right.data() + at,
                             groupedOut[f].left.data() + at, groupedOut[f].right.data() + at);
                    FilterMix::addOne (single[f], dry[f].left.data() + at, dry[f].right.data() + at,
                                       singleOut[f].left.data() + at, singleOut[f].right.data() + at, length, sampleRate);

                    Stereo wet { { dry[f].left.begin() + at, dry[f].left.begin() + at + length },
                                 { dry[f].right.begin() + at, dry[f].right.begin() + at + length } };
                    referenceFilter (alone[f], wet.left.data(), wet.right.data(), length, sampleRate);
                    for (std::uint32_t i = 0; i < length; ++i)
                    {
                        aloneOut[f].left[at + i] += wet.left[i];
                        aloneOut[f].right[at + i] += wet.right[i];
                    }
                }
                mix.flush();
                start += length;

                for (std::size_t f = 0; f < size; ++f)
                {
                    ASSERT_EQ (0, std::memcmp (groupedOut[f].left.data(), aloneOut[f].left.data(), 1200 * sizeof (float))) << f;
                    ASSERT_EQ (0, std::memcmp (groupedOut[f].right.data(), aloneOut[f].right.data(), 1200 * sizeof (float))) << f;
                    ASSERT_EQ (0, std::memcmp (singleOut[f].left.data(), aloneOut[f].left.data(), 1200 * sizeof (float))) << f;
                    ASSERT_EQ (0, std::memcmp (singleOut[f].right.data(), aloneOut[f].right.data(), 1200 * sizeof (float))) << f;
                    ASSERT_EQ (grouped[f].getMemory(), alone[f].getMemory()) << f;
                    ASSERT_EQ (single[f].getMemory(), alone[f].getMemory()) << f;
                }
            }
        }
    }
}

TEST (Filter, GroupsOntoOneBusAddEveryFilterInOrderBitForBit)
{
    // Every filter of a group adding into the same two bus buffers, the way
    // a part's voices do: mono filters whose two sides are one lane, stereo
    // ones as left and right lanes, and a mix of both; low- and high-passes
    // alone (which keep their feed-forward products) and with a switched-off
    // filter among them; full and partial groups; a bus whose two sides hold
    // the same samples and one whose sides differ. Every case leaves the bus
    // and the memories as the plain recursion, filter by filter, added in
    // queue order.
    enum class Sides { mono, stereo, mixed };
    const struct
    {
        Sides sides;
        std::size_t filters;
        bool withNone;
        bool equalBus;
    } cases[] = {
        { Sides::mono, 8, false, true },   { Sides::mono, 8, false, false }, { Sides::mono, 5, false, true },
        { Sides::mono, 8, true, true },    { Sides::stereo, 4, false, true }, { Sides::stereo, 4, true, false },
        { Sides::stereo, 3, false, false }, { Sides::mixed, 6, false, true }, { Sides::mixed, 5, true, false },
        { Sides::mono, 4, false, false },
    };
    const std::uint32_t blockLengths[] = { 512, 7, 64, 100, 1, 2 };   // 686 of the 700 samples

    for (const bool baseline : { true, false })
        for (const auto& c : cases)
        {
            std::optional<BaselineScope> baselineOnly;
            if (baseline)
                baselineOnly.emplace();
            SCOPED_TRACE (testing::Message() << "sides " << static_cast<int> (c.sides) << " filters " << c.filters
                                             << " none " << c.withNone << " equal bus " << c.equalBus << " baseline " << baseline);
            std::vector<FilterState> grouped, alone;
            std::vector<Stereo> dry;
            for (std::size_t f = 0; f < c.filters; ++f)
            {
                const double d = static_cast<double> (f);
                const auto type = c.withNone && f == 2 ? FilterType::None : (f % 3 == 1 ? FilterType::HighPass : FilterType::LowPass);
                grouped.push_back (makeFilter (type, 0.03 + 0.11 * d, 0.13 * d, 0.2 - 0.1 * d, 3.0 * d));
                dry.push_back (whiteNoise (700, static_cast<unsigned> (60 + f)));
                const bool mono = c.sides == Sides::mono || (c.sides == Sides::mixed && f % 2 == 0);
                if (mono)
                    dry.back().right = dry.back().left;
            }
            alone = grouped;
            auto bus = whiteNoise (700, 99);
            if (c.equalBus)
                bus.right = bus.left;
            auto expected = bus;

            std::uint32_t at = 0;
            for (const auto length : blockLengths)
            {
                FilterMix mix (length, rate48k);
                for (std::size_t f = 0; f < c.filters; ++f)
                {
                    mix.add (grouped[f], dry[f].left.data() + at, dry[f].right.data() + at, bus.left.data() + at, bus.right.data() + at);

                    Stereo wet { { dry[f].left.begin() + at, dry[f].left.begin() + at + length },
                                 { dry[f].right.begin() + at, dry[f].right.begin() + at + length } };
                    referenceFilter (alone[f], wet.left.data(), wet.right.data(), length, rate48k);
                    for (std::uint32_t i = 0; i < length; ++i)
                    {
                        expected.left[at + i] += wet.left[i];
                        expected.right[at + i] += wet.right[i];
                    }
                }
                mix.flush();
                at += length;

                ASSERT_EQ (0, std::memcmp (bus.left.data(), expected.left.data(), 700 * sizeof (float))) << length;
                ASSERT_EQ (0, std::memcmp (bus.right.data(), expected.right.data(), 700 * sizeof (float))) << length;
                for (std::size_t f = 0; f < c.filters; ++f)
                    ASSERT_EQ (grouped[f].getMemory(), alone[f].getMemory()) << f;
            }
        }
}

TEST (Filter, ChannelsShareCoefficientsButNotMemory)
{
    auto f = makeFilter (FilterType::LowPass, 0.2, 0.5);
    auto mono = makeFilter (FilterType::LowPass, 0.2, 0.5);
    auto s = whiteNoise (1000, 5);
    std::vector<float> silent (1000, 0.0f);
    auto leftOnly = s.left;
    filterInPlace (f, s.left.data(), silent.data(), 1000, rate48k);
    auto copyOfLeft = leftOnly;
    filterInPlace (mono, leftOnly.data(), copyOfLeft.data(), 1000, rate48k);
    EXPECT_EQ (s.left, leftOnly);
    EXPECT_EQ (leftOnly, copyOfLeft);
    EXPECT_EQ (silent, std::vector<float> (1000, 0.0f));
}

TEST (Filter, StaysFiniteAndBoundedAtEverySettingAndRate)
{
    const auto noise = whiteNoise (8192, 6);
    for (const double sampleRate : { 22050.0, 32000.0, 44100.0, 48000.0, 96000.0 })
        for (const auto type : { FilterType::LowPass, FilterType::HighPass, FilterType::None })
            for (int ci = 0; ci <= 20; ++ci)
                for (int ri = 0; ri <= 4; ++ri)
                {
                    auto f = makeFilter (type, ci / 20.0, ri / 4.0);
                    auto s = noise;
                    processInBlocks (f, s, sampleRate);
                    float peak = 0.0f;
                    bool finite = true;
                    for (std::size_t i = 0; i < s.left.size(); ++i)
                    {
                        finite = finite && std::isfinite (s.left[i]) && std::isfinite (s.right[i]);
                        peak = std::max ({ peak, std::abs (s.left[i]), std::abs (s.right[i]) });
                    }
                    ASSERT_TRUE (finite) << sampleRate << " " << static_cast<int> (type) << " c " << ci / 20.0 << " r " << ri / 4.0;
                    // Q at most 10 on noise within +-1.
                    ASSERT_LT (peak, 40.0f) << sampleRate << " " << static_cast<int> (type) << " c " << ci / 20.0 << " r " << ri / 4.0;
                }
}

TEST (Filter, CutoffAboveNyquistIsHeldBelowIt)
{
    // At 22.05 kHz a cutoff of 16 kHz is past Nyquist; the filter acts as if fc = 0.49 fs.
    const double sampleRate = 22050.0;
    auto high = makeFilter (FilterType::LowPass, 1.0, 1.0);
    auto limit = makeFilter (FilterType::LowPass, cutoffFor (FilterState::maxCutoffRatio * sampleRate), 1.0);
    auto a = whiteNoise (4000, 7);
    auto b = a;
    processInBlocks (high, a, sampleRate);
    processInBlocks (limit, b, sampleRate);
    for (std::size_t i = 0; i < a.left.size(); ++i)
        ASSERT_NEAR (a.left[i], b.left[i], 1e-3f);
}

TEST (Filter, MixesAddIntoTheBusesWhatTheRecursionAndAPlainMixGiveOnEitherPath)
{
    // Voices with stereo samples, with the same samples on both sides (which
    // share a lane while their memory is the same on both sides too) and
    // with both by turns, several into one bus, over blocks of odd lengths;
    // on the baseline path and on the wide one where the processor has it.
    constexpr std::size_t numVoices = 7;
    constexpr std::size_t busSamples = 520;
    const FilterType types[] = { FilterType::LowPass, FilterType::HighPass, FilterType::None };
    const std::uint32_t blockLengths[] = { 512, 1, 3, 0, 64, 65, 200, 129, 2, 511 };
    const auto busOf = [] (std::size_t voice) { return voice % 3 == 2 ? 1u : 0u; };
    const auto bothSidesSame = [] (std::size_t voice, std::size_t block) { return voice < 3 || (voice + block) % 3 != 0; };

    for (const bool baseline : { true, false })
    {
        SCOPED_TRACE (baseline ? "baseline" : "dispatched");
        std::optional<BaselineScope> baselineOnly;
        if (baseline)
            baselineOnly.emplace();
        std::vector<FilterState> mixed, alone;
        for (std::size_t v = 0; v < numVoices; ++v)
        {
            const double d = static_cast<double> (v);
            mixed.push_back (makeFilter (types[v % 3], 0.05 + 0.12 * d, 0.13 * d, 0.2 - 0.1 * d, 4.0 * d));
            alone.push_back (mixed.back());
        }

        unsigned seed = 100;
        for (std::size_t b = 0; b < std::size (blockLengths); ++b)
        {
            const auto length = blockLengths[b];
            std::vector<Stereo> dry;
            for (std::size_t v = 0; v < numVoices; ++v)
            {
                dry.push_back (whiteNoise (length, ++seed));
                if (bothSidesSame (v, b))
                    dry.back().right = dry.back().left;
            }
            std::vector<Stereo> buses { whiteNoise (busSamples, ++seed), whiteNoise (busSamples, ++seed) };
            auto expected = buses;

            FilterMix mix (length, rate48k);
            for (std::size_t v = 0; v < numVoices; ++v)
            {
                auto& bus = buses[busOf (v)];
                mix.add (mixed[v], dry[v].left.data(), dry[v].right.data(), bus.left.data(), bus.right.data());

                auto wet = dry[v];
                referenceFilter (alone[v], wet.left.data(), wet.right.data(), length, rate48k);
                auto& plain = expected[busOf (v)];
                for (std::uint32_t i = 0; i < length; ++i)
                {
                    plain.left[i] += wet.left[i];
                    plain.right[i] += wet.right[i];
                }
            }
            mix.flush();

            // An unfiltered voice, mixed after the filtered ones.
            FilterMix::addInto (buses[1].left.data(), dry[0].left.data(), length);
            FilterMix::addInto (buses[1].right.data(), dry[0].right.data(), length);
            for (std::uint32_t i = 0; i < length; ++i)
            {
                expected[1].left[i] += dry[0].left[i];
                expected[1].right[i] += dry[0].right[i];
            }

            for (std::size_t bus = 0; bus < buses.size(); ++bus)
            {
                ASSERT_EQ (0, std::memcmp (buses[bus].left.data(), expected[bus].left.data(), busSamples * sizeof (float))) << "block " << b;
                ASSERT_EQ (0, std::memcmp (buses[bus].right.data(), expected[bus].right.data(), busSamples * sizeof (float))) << "block " << b;
            }
            for (std::size_t v = 0; v < numVoices; ++v)
                ASSERT_EQ (mixed[v].getMemory(), alone[v].getMemory()) << "voice " << v << ", block " << b;
        }
    }
   #if ZEN_AVX2_PATHS
    EXPECT_EQ (FilterMix::usesWidePath(), __builtin_cpu_supports ("avx2") != 0);
   #else
    EXPECT_FALSE (FilterMix::usesWidePath());
   #endif
}
