#pragma once

#include <cstddef>
#include <cstdint>

namespace SamplerEngine
{

/** RT: the bulk of a voice's untested read of 16-bit PCM (see Voice's
    readStretch), eight samples at a time in AVX2 registers where the
    processor has them (Avx2Dispatch). Sample i is read at frame
    trunc(pos_i), where pos_0 = pos and pos_i+1 = pos_i + step, added one by
    one in double precision as the voice adds them, and written as
    (float (value) × factor) × gain: the same operations in the same order as
    the voice's scalar loop, so the two give the same bits. */
class StretchReader
{
public:
    /** Reads as many of the count samples as make whole eights and returns
        how many (0 without AVX2); pos is left after the last one read. Every
        position must lie on the wave's frames (0 … frames - 1, frames at most
        2^31). Mono waves write outRight too unless it is null; stereo ones
        always write both. */
    static std::size_t read16 (const std::uint8_t* data, int channels, double& pos, double step, float factor,
                               float gainLeft, float gainRight, float* outLeft, float* outRight,
                               std::size_t count) noexcept;

    /** The most frames a wave may have for read16. */
    static constexpr double maxFrames = 2147483648.0;
};

} // namespace SamplerEngine
