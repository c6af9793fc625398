#include "engine/core/Avx2Dispatch.h"
#include "engine/core/BaselineScope.h"
#include "engine/voice/StretchReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

using SamplerEngine::Avx2Dispatch;
using SamplerEngine::BaselineScope;
using SamplerEngine::StretchReader;

namespace
{
    constexpr std::size_t waveFrames = 1u << 17;

    /** 16-bit PCM of the given channels whose every sample differs from its neighbours'. */
    std::vector<std::uint8_t> makeWave (int channels)
    {
        std::vector<std::uint8_t> data;
        for (std::size_t frame = 0; frame < waveFrames; ++frame)
            for (int c = 0; c < channels; ++c)
            {
                const auto value = static_cast<std::uint16_t> (frame * 7919u + static_cast<std::size_t> (c) * 12345u);
                data.push_back (static_cast<std::uint8_t> (value & 0xff));
                data.push_back (static_cast<std::uint8_t> (value >> 8));
            }
        return data;
    }

    float sampleAt (const std::vector<std::uint8_t>& data, int channels, std::size_t frame, int channel)
    {
        std::int16_t value;
        std::memcpy (&value, data.data() + 2 * (frame * static_cast<std::size_t> (channels) + static_cast<std::size_t> (channel)), sizeof (value));
        return static_cast<float> (value);
    }

    struct Read
    {
        std::vector<float> left, right;
        double position;
    };

    /** The voice's scalar arithmetic: positions added one by one, each read at its integer part. */
    Read serialRead (const std::vector<std::uint8_t>& data, int channels, double pos, double step, float factor,
                     float gainLeft, float gainRight, std::size_t count)
    {
        Read read { std::vector<float> (count), std::vector<float> (count), 0.0 };
        for (std::size_t i = 0; i < count; ++i)
        {
            const auto frame = static_cast<std::size_t> (static_cast<std::int64_t> (pos));
            read.left[i] = sampleAt (data, channels, frame, 0) * factor * gainLeft;
            read.right[i] = sampleAt (data, channels, frame, channels - 1) * factor * gainRight;
            pos += step;
        }
        read.position = pos;
        return read;
    }
}

TEST (StretchReader, ReadsEveryPositionAsTheSerialAdditionsGiveIt)
{
    // The wide read takes a stretch's positions side by side where it can
    // (one binade of the doubles holds them); these cases put it at and
    // across the edges of that: binade edges crossed going up and down, a
    // step exactly halfway between two multiples of a binade's spacing,
    // steps too small to move the position at all (one of them at exactly
    // half a spacing), positions below 1 (frame 0 among the reads), a step
    // that is exact and counts that are no whole number of eights.
    const double halfSpacingAt4096 = std::ldexp (1.0, 12 - 53);
    const struct
    {
        double position, step;
        std::size_t count;
    } cases[] = {
        { 1000.25, 1.0594630943592953, 512 },
        { 4095.3, 0.731, 512 },                     // up across 4096
        { 4100.7, -0.93, 512 },                     // down across 4096
        // Halfway, from a position of an odd multiple: the rounding goes by
        // the position's last bit, up and down in turn.
        { 5000.0 + 2.0 * halfSpacingAt4096, 1.0 + halfSpacingAt4096, 256 },
        { 5000.0, 1.0 + halfSpacingAt4096, 256 },
        { 5000.5 + 2.0 * halfSpacingAt4096, -(1.0 + halfSpacingAt4096), 256 },
        { 3000.5, 1e-13, 128 },                     // below half a spacing: the position stands still
        { 3000.0 + std::ldexp (1.0, 11 - 52), std::ldexp (1.0, 11 - 53), 128 },   // exactly half a spacing
        { 0.0, 0.37, 203 },                         // from frame 0
        { 0.5, 3.7, 512 },
        { 63000.0, 9.5, 512 },                      // up across 65536
        { 70000.9, -2.3, 333 },
        { 12345.0, 2.0, 64 },
        { 1.0, -0.001, 9 },                         // down to just above 1 and below
    };

    for (const int channels : { 1, 2 })
    {
        const auto data = makeWave (channels);
        for (const bool baseline : { false, true })
            for (const bool writeRight : { true, false })
                for (const auto& c : cases)
                {
                    if (channels == 2 && ! writeRight)
                        continue;   // stereo reads always write both
                    std::optional<BaselineScope> baselineOnly;
                    if (baseline)
                        baselineOnly.emplace();
                    SCOPED_TRACE (testing::Message() << "channels " << channels << " baseline " << baseline << " right " << writeRight
                                                     << " position " << c.position << " step " << c.step);
                    const float factor = 100.0f / 127.0f * std::ldexp (1.0f, -15);
                    const auto expected = serialRead (data, channels, c.position, c.step, factor, 0.3f, 0.7f, c.count);

                    std::vector<float> left (c.count, -1.0f), right (c.count, -1.0f);
                    double pos = c.position;
                    const auto done = StretchReader::read16 (data.data(), channels, pos, c.step, factor, 0.3f, 0.7f, left.data(),
                                                             writeRight ? right.data() : nullptr, c.count);
                    // The wide read, where it runs, reads every whole eight; the baseline leaves all to the voice.
                    ASSERT_EQ (done, Avx2Dispatch::enabled() ? c.count / 8 * 8 : 0u);

                    const auto serialThere = serialRead (data, channels, c.position, c.step, factor, 0.3f, 0.7f, done);
                    EXPECT_EQ (std::memcmp (&pos, &serialThere.position, sizeof (pos)), 0) << pos << " " << serialThere.position;
                    EXPECT_EQ (std::memcmp (left.data(), expected.left.data(), done * sizeof (float)), 0);
                    if (writeRight)
                        EXPECT_EQ (std::memcmp (right.data(), expected.right.data(), done * sizeof (float)), 0);
                    else
                        EXPECT_EQ (right, std::vector<float> (c.count, -1.0f));
                }
    }
}
