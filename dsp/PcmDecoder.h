#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace DSP
{

/** Integer PCM as stored in WAV files (little-endian, 8-bit unsigned, 16-,
    24- and 32-bit signed, frames interleaved) to numbers: the one decoder of
    the wave's converters and the voices' readers. RT, CT: pure functions. */
class PcmDecoder
{
public:
    /** The scale of a stored value of the width: 2^-(bits - 1), so full scale
        reads as -1.0 … just below +1.0. Every 8-, 16- and 24-bit value times
        it is exact in single precision; a 32-bit value is rounded to float
        first, which gives the float the exact product would round to. */
    template <int bits>
    static constexpr float unit = 1.0f / static_cast<float> (1u << (bits - 1));

    /** The signed integer value of channel 0 or 1 (mono: 0) of a frame of
        interleaved samples of the width. A 24-bit sample is read with one
        32-bit load of it and a byte of the data next to it, shifted into place
        (the sign comes along): a stereo frame's left sample with the byte after
        it, every other sample with the byte before it; only a mono wave's first
        sample has neither. Nothing outside the frames is ever read. */
    template <int bits, int channels>
    static std::int32_t loadFrameSample (const std::uint8_t* data, std::size_t frame, std::size_t channel) noexcept
    {
        constexpr std::size_t bytesPerSample = bits / 8;
        const auto* bytes = data + (frame * channels + channel) * bytesPerSample;
        if constexpr (bits == 24)
        {
            if (channels == 2 && channel == 0)
                return static_cast<std::int32_t> (static_cast<std::uint32_t> (loadSample<32> (bytes)) << 8) >> 8;
            if (channels == 2 || frame != 0)
                return loadSample<32> (bytes - 1) >> 8;
        }
        return loadSample<bits> (bytes);
    }

    /** The signed integer value of one little-endian stored sample of the
        width (8-bit samples are unsigned with 128 as zero). */
    template <int bits>
    static std::int32_t loadSample (const std::uint8_t* bytes) noexcept
    {
        if constexpr (bits == 32)
        {
            std::uint32_t word;
            std::memcpy (&word, bytes, sizeof (word));
            if constexpr (std::endian::native == std::endian::big)
                word = (word >> 24) | ((word >> 8) & 0xFF00u) | ((word << 8) & 0xFF0000u) | (word << 24);
            return static_cast<std::int32_t> (word);
        }
        else if constexpr (bits == 24)
        {
            // Two loads (the low pair, then the top byte), which compilers keep as two.
            std::uint16_t low;
            std::memcpy (&low, bytes, sizeof (low));
            if constexpr (std::endian::native == std::endian::big)
                low = static_cast<std::uint16_t> ((low >> 8) | (low << 8));
            return static_cast<std::int32_t> ((static_cast<std::uint32_t> (low) << 8) | (static_cast<std::uint32_t> (bytes[2]) << 24)) >> 8;
        }
        else if constexpr (bits == 16)
            return static_cast<std::int16_t> (static_cast<std::uint16_t> (bytes[0] | (bytes[1] << 8)));
        else
            return static_cast<std::int32_t> (bytes[0]) - 128;
    }

    /** Channel 0 or 1 of a frame as a float: the stored value times unit. */
    template <int bits, int channels>
    static float decode (const std::uint8_t* data, std::uint32_t frame, std::uint32_t channel) noexcept
    {
        return static_cast<float> (loadFrameSample<bits, channels> (data, frame, channel)) * unit<bits>;
    }
};

} // namespace DSP
