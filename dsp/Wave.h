#pragma once

#include <cstdint>

namespace DSP
{

/** A block of PCM frames with a sample rate, read one sample at a time as floats. */
class Wave
{
public:
    virtual ~Wave() = default;

    /** Channel 0 or 1 of a frame below getNumSamples(); a mono wave ignores the channel. */
    virtual float getSample (std::int32_t channel, std::uint32_t frame) const noexcept = 0;
    virtual std::int32_t getNumChannels() const noexcept = 0;
    virtual std::int32_t getSampleRate() const noexcept = 0;
    virtual std::int32_t getBitsPerSample() const noexcept = 0;
    virtual std::int32_t getNumSamples() const noexcept = 0;
};

} // namespace DSP
