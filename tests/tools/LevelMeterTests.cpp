#include "tools/zentraphine/LevelMeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using ZentraphineTool::LevelMeter;

namespace
{
    /** The meter's figures the plain way: every sample through fmax and fabs, one sum in order. */
    struct PlainMeter
    {
        float peak = 0.0f;
        double sumOfSquares = 0.0;
        std::int64_t numValues = 0;

        void add (const std::vector<float>& samples)
        {
            for (const float value : samples)
            {
                peak = std::fmax (peak, std::fabs (value));
                sumOfSquares += static_cast<double> (value) * value;
            }
            numValues += static_cast<std::int64_t> (samples.size());
        }

        double rms() const { return numValues > 0 ? std::sqrt (sumOfSquares / static_cast<double> (numValues)) : 0.0; }
    };

    bool sameBits (double a, double b) { return std::memcmp (&a, &b, sizeof (a)) == 0; }
}

TEST (LevelMeter, GivesThePeakAndRmsOfEverySampleWhateverTheBlockHolds)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float tiny = std::numeric_limits<float>::denorm_min();
    // Blocks of a render, in order (left, right): silence between the sound
    // must leave every figure as it was; a NaN never becomes the peak.
    const std::vector<std::vector<float>> lefts {
        { 0.0f, 0.0f, 0.0f, 0.0f }, { 0.25f, -0.5f, 0.125f, 0.0f }, { -0.0f, 0.0f, -0.0f, 0.0f },
        { 0.1f, nan, -0.75f, 0.3f }, { tiny, -tiny, 0.0f, 0.0f }, { 0.0f, 0.0f, 0.0f, 0.0f }, { -inf, 0.5f, 0.0f, 1.0f },
    };
    const std::vector<std::vector<float>> rights {
        { 0.0f, 0.0f, 0.0f, 0.0f }, { -0.9f, 0.2f, 0.0f, 0.7f }, { 0.0f, 0.0f, 0.0f, 0.0f },
        { 0.0f, 0.0f, nan, 0.6f }, { 0.0f, 0.0f, 0.0f, 0.0f }, { 0.0f, 0.3f, 0.0f, 0.0f }, { 0.0f, 0.0f, 0.0f, 0.0f },
    };
    const bool audible[] = { false, true, false, true, true, true, true };

    LevelMeter meter;
    PlainMeter plain;
    for (std::size_t b = 0; b < lefts.size(); ++b)
    {
        SCOPED_TRACE (b);
        EXPECT_EQ (meter.add (lefts[b].data(), rights[b].data(), 4), audible[b]);
        plain.add (lefts[b]);
        plain.add (rights[b]);
        EXPECT_EQ (meter.getPeak(), plain.peak);
        EXPECT_TRUE (sameBits (meter.getRms(), plain.rms())) << meter.getRms() << " against " << plain.rms();
        EXPECT_EQ (meter.isSilent(), plain.peak == 0.0f);
        if (b == 2 || b == 3)
        {
            EXPECT_EQ (meter.getPeak(), 0.9f);   // negative zeros are silence, NaNs are passed over
        }
    }
    EXPECT_EQ (meter.getPeak(), inf);
}
