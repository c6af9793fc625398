#include "tools/zentraphine/LevelMeter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>

namespace ZentraphineTool
{

namespace
{
    constexpr std::uint32_t magnitudeMask = 0x7fffffffu;
    constexpr std::uint32_t infinityBits = 0x7f800000u;

    /** The largest magnitude among the samples, as its bits: with the sign
        cleared, floats order as their bit patterns do, so this is a plain
        integer maximum the compiler runs in vectors. Above infinityBits: a
        NaN is among them. */
    std::uint32_t largestMagnitudeBits (const float* samples, int numSamples) noexcept
    {
        std::uint32_t largest = 0;
        for (int i = 0; i < numSamples; ++i)
            largest = std::max (largest, std::bit_cast<std::uint32_t> (samples[i]) & magnitudeMask);
        return largest;
    }

    /** The largest magnitude that is a number (NaNs are passed over). */
    float largestNumber (const float* samples, int numSamples) noexcept
    {
        float largest = 0.0f;
        for (int i = 0; i < numSamples; ++i)
            if (const float magnitude = std::fabs (samples[i]); magnitude > largest)
                largest = magnitude;
        return largest;
    }
}

bool LevelMeter::add (const float* left, const float* right, int numSamples) noexcept
{
    bool audible = false;
    for (const float* channel : { left, right })
        audible = addChannel (channel, numSamples) || audible;
    return audible;
}

bool LevelMeter::addChannel (const float* samples, int numSamples) noexcept
{
    numValues += std::max (numSamples, 0);
    const auto largest = largestMagnitudeBits (samples, numSamples);
    if (largest == 0)
        return false;   // all zeros: neither the peak nor the sum of squares can move

    peak = std::max (peak, largest <= infinityBits ? std::bit_cast<float> (largest) : largestNumber (samples, numSamples));
    // One sum in sample order, in double precision.
    for (int i = 0; i < numSamples; ++i)
        sumOfSquares += static_cast<double> (samples[i]) * samples[i];
    return true;
}

double LevelMeter::getRms() const noexcept
{
    return numValues > 0 ? std::sqrt (sumOfSquares / static_cast<double> (numValues)) : 0.0;
}

double LevelMeter::toDecibels (double gain) noexcept
{
    return gain > 0.0 ? 20.0 * std::log10 (gain) : -std::numeric_limits<double>::infinity();
}

} // namespace ZentraphineTool
