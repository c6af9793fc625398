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

    /** The bulk of a read between frames (Linear or Cubic, as cubic says) of
        16-bit PCM, eight samples at a time where the processor has AVX2.
        Positions as read16 adds them; sample i is read at frame
        f = trunc(pos_i), t = float (pos_i - f), through BetweenFrames' curve
        of the frames f - 1 … f + 2 (linear: f and f + 1), and written as
        (curve × factor) × gain: the voice's sample-at-a-time read, bit for
        bit. Reads whole eights from the start while every frame f of theirs
        has f - 1 … f + 2 plainly on frames 0 … highestPlain (no clamp, no
        wrap: the voice's own test), and stops before the first eight with
        one that has not, or with fewer than eight left: returns how many it
        read (0 without AVX2), pos left after them. Every position must lie on the wave's frames, as for
        read16, and highestPlain is at most its last frame; the outputs are
        written as read16 writes them. */
    static std::size_t readBetween16 (bool cubic, const std::uint8_t* data, int channels, std::int64_t highestPlain,
                                      double& pos, double step, float factor, float gainLeft, float gainRight,
                                      float* outLeft, float* outRight, std::size_t count) noexcept;

    /** Whether read16 and readBetween16 read anything here (AVX2, and the
        baseline not forced): where not, the voice reads without asking them. */
    static bool wide() noexcept;

    /** The most frames a wave may have for read16 and readBetween16. */
    static constexpr double maxFrames = 2147483648.0;
};

} // namespace SamplerEngine
