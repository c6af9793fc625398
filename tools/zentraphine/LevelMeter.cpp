#include "tools/zentraphine/LevelMeter.h"

#include <cmath>
#include <initializer_list>
#include <limits>

namespace ZentraphineTool
{

void LevelMeter::add (const float* left, const float* right, int numSamples) noexcept
{
    for (const float* channel : { left, right })
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const float value = channel[i];
            peak = std::fmax (peak, std::fabs (value));
            sumOfSquares += static_cast<double> (value) * value;
        }
        numValues += numSamples;
    }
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
