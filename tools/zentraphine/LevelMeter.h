#pragma once

#include <cstdint>

namespace ZentraphineTool
{

/** Peak and RMS of a stereo signal over a whole render. */
class LevelMeter
{
public:
    /** Adds a block of both channels; true when any of its samples is not zero. */
    bool add (const float* left, const float* right, int numSamples) noexcept;

    float getPeak() const noexcept { return peak; }
    double getRms() const noexcept;
    bool isSilent() const noexcept { return peak == 0.0f; }

    /** Level in dBFS with one decimal, or "-inf" for silence. */
    static double toDecibels (double gain) noexcept;

private:
    bool addChannel (const float* samples, int numSamples) noexcept;

    float peak = 0.0f;
    double sumOfSquares = 0.0;
    std::int64_t numValues = 0;
};

} // namespace ZentraphineTool
