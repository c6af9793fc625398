#pragma once

#include "engine/shaping/FilterState.h"

#include <cstdint>

namespace TestSupport
{

/** The filter's recursion written out plainly, sample after sample and one
    channel after the other, filtering in place: the yardstick the engine's
    FilterMix is checked against bit for bit. Kept here only; the engine runs
    every filter through FilterMix. */
inline void referenceFilter (SamplerEngine::FilterState& filter, float* left, float* right, std::uint32_t count, double sampleRate)
{
    if (count == 0)
        return;

    const auto k = filter.coefficientsFor (sampleRate);
    auto& m = filter.getMemory();
    const auto run = [&k, count] (float* samples, double& x1, double& x2, double& y1, double& y2)
    {
        for (std::uint32_t i = 0; i < count; ++i)
        {
            const double x = samples[i];
            const double y = k[0] * x + k[1] * x1 + k[2] * x2 - k[3] * y1 - k[4] * y2;
            y2 = y1;
            y1 = y;
            x2 = x1;
            x1 = x;
            samples[i] = static_cast<float> (y);
        }
    };
    run (left, m[0], m[1], m[4], m[5]);
    run (right, m[2], m[3], m[6], m[7]);
}

} // namespace TestSupport
