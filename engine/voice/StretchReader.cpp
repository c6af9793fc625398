#include "engine/voice/StretchReader.h"

#include "engine/core/Avx2Dispatch.h"
#include "engine/voice/BetweenFrames.h"

#include <cstring>
#if ZEN_AVX2_PATHS
 #include <immintrin.h>
#endif

namespace SamplerEngine
{

#if ZEN_AVX2_PATHS
#include "engine/core/Avx2CodeBegin.inl"
namespace
{
    /** The next four positions, added one by one; pos moves past them. */
    [[gnu::always_inline]] inline __m256d fourPositions (double& pos, double step) noexcept
    {
        const double p0 = pos;
        const double p1 = p0 + step;
        const double p2 = p1 + step;
        const double p3 = p2 + step;
        pos = p3 + step;
        return _mm256_set_pd (p3, p2, p1, p0);
    }

    /** The frames of the next eight positions (truncated: below 2^31, as the scalar truncation). */
    [[gnu::always_inline]] inline __m256i eightFrames (double& pos, double step) noexcept
    {
        const __m128i low = _mm256_cvttpd_epi32 (fourPositions (pos, step));
        const __m128i high = _mm256_cvttpd_epi32 (fourPositions (pos, step));
        return _mm256_set_m128i (high, low);
    }

    [[gnu::always_inline]] inline void store (float* out, std::size_t i, __m256 values, __m256 factor, __m256 gain) noexcept
    {
        _mm256_storeu_ps (out + i, _mm256_mul_ps (_mm256_mul_ps (values, factor), gain));
    }

    std::size_t readMono (const std::uint8_t* data, double& position, double step, float factor, float gainLeft, float gainRight,
                          float* outLeft, float* outRight, std::size_t count) noexcept
    {
        double pos = position;   // in a register, not behind the reference the stores might alias
        const __m256 f = _mm256_set1_ps (factor);
        const __m256 left = _mm256_set1_ps (gainLeft);
        const __m256 right = _mm256_set1_ps (gainRight);
        const __m256i one = _mm256_set1_epi32 (1);
        const __m256i zero = _mm256_setzero_si256();
        // Each lane loads its sample's two bytes with the two before them and
        // keeps the upper half, so no load reaches past the last frame. Frame 0
        // has nothing before it: its lanes load nothing and take this value.
        std::int16_t first;
        std::memcpy (&first, data, sizeof (first));
        const __m256i firstPair = _mm256_set1_epi32 (static_cast<std::int32_t> (static_cast<std::uint32_t> (static_cast<std::uint16_t> (first)) << 16));
        const auto* base = reinterpret_cast<const int*> (data);

        std::size_t i = 0;
        for (; i + 8 <= count; i += 8)
        {
            const __m256i frames = eightFrames (pos, step);
            const __m256i pairs = _mm256_mask_i32gather_epi32 (firstPair, base, _mm256_sub_epi32 (frames, one),
                                                               _mm256_cmpgt_epi32 (frames, zero), 2);
            const __m256 samples = _mm256_cvtepi32_ps (_mm256_srai_epi32 (pairs, 16));
            store (outLeft, i, samples, f, left);
            if (outRight != nullptr)
                store (outRight, i, samples, f, right);
        }
        position = pos;
        return i;
    }

    std::size_t readStereo (const std::uint8_t* data, double& position, double step, float factor, float gainLeft, float gainRight,
                            float* outLeft, float* outRight, std::size_t count) noexcept
    {
        double pos = position;
        const __m256 f = _mm256_set1_ps (factor);
        const __m256 left = _mm256_set1_ps (gainLeft);
        const __m256 right = _mm256_set1_ps (gainRight);
        const auto* base = reinterpret_cast<const int*> (data);

        std::size_t i = 0;
        for (; i + 8 <= count; i += 8)
        {
            // A frame's four bytes: the left sample in the lower half, the right in the upper.
            const __m256i frames = _mm256_i32gather_epi32 (base, eightFrames (pos, step), 4);
            store (outLeft, i, _mm256_cvtepi32_ps (_mm256_srai_epi32 (_mm256_slli_epi32 (frames, 16), 16)), f, left);
            store (outRight, i, _mm256_cvtepi32_ps (_mm256_srai_epi32 (frames, 16)), f, right);
        }
        position = pos;
        return i;
    }

    /** 16-bit samples in the lower (or upper) halves of 32-bit lanes, as floats. */
    [[gnu::always_inline]] inline __m256 lowerHalves (__m256i pairs) noexcept
    {
        return _mm256_cvtepi32_ps (_mm256_srai_epi32 (_mm256_slli_epi32 (pairs, 16), 16));
    }

    [[gnu::always_inline]] inline __m256 upperHalves (__m256i pairs) noexcept
    {
        return _mm256_cvtepi32_ps (_mm256_srai_epi32 (pairs, 16));
    }

    /** One eight of a read between frames: its frames, each lane's frame as a
        32-bit index, and t, each lane's place between that frame and the next. */
    struct EightPlaces
    {
        __m256i frames;
        __m256 t;
    };

    /** The places of the next eight positions, added one by one from pos, or
        nothing (pos unchanged) when one of their frames lies outside
        1 … highest. A lane that passes holds a finite position of at least
        1, whose fraction pos - frame is exact and at least 0 and below 1,
        where the voice's placeWithin takes it as it is. */
    [[gnu::always_inline]] inline bool eightPlaces (double& pos, double step, __m256i highest, EightPlaces& places) noexcept
    {
        double next = pos;
        const __m256d low = fourPositions (next, step);
        const __m256d high = fourPositions (next, step);
        const __m128i lowFrames = _mm256_cvttpd_epi32 (low);
        const __m128i highFrames = _mm256_cvttpd_epi32 (high);
        const __m256i frames = _mm256_set_m128i (highFrames, lowFrames);
        const __m256i outside = _mm256_or_si256 (_mm256_cmpgt_epi32 (_mm256_set1_epi32 (1), frames),
                                                 _mm256_cmpgt_epi32 (frames, highest));
        if (! _mm256_testz_si256 (outside, outside))
            return false;

        const __m128 lowT = _mm256_cvtpd_ps (_mm256_sub_pd (low, _mm256_cvtepi32_pd (lowFrames)));
        const __m128 highT = _mm256_cvtpd_ps (_mm256_sub_pd (high, _mm256_cvtepi32_pd (highFrames)));
        places = { frames, _mm256_set_m128 (highT, lowT) };
        pos = next;
        return true;
    }

    /** The curve's value from the frames' samples, one channel. */
    template <bool cubic>
    [[gnu::always_inline]] inline __m256 curve (__m256 p0, __m256 p1, __m256 p2, __m256 p3, __m256 t) noexcept
    {
        __m256 value;
        if constexpr (cubic)
            BetweenFrames::cubic (value, p0, p1, p2, p3, t);
        else
            BetweenFrames::linear (value, p1, p2, t);
        return value;
    }

    template <bool cubic>
    std::size_t readBetweenMono (const std::uint8_t* data, int highestFirst, double& position, double step, float factor,
                                 float gainLeft, float gainRight, float* outLeft, float* outRight, std::size_t count) noexcept
    {
        double pos = position;
        const __m256 f = _mm256_set1_ps (factor);
        const __m256 left = _mm256_set1_ps (gainLeft);
        const __m256 right = _mm256_set1_ps (gainRight);
        const __m256i one = _mm256_set1_epi32 (1);
        const __m256i highest = _mm256_set1_epi32 (highestFirst);
        const auto* base = reinterpret_cast<const int*> (data);

        std::size_t i = 0;
        EightPlaces places;
        for (; i + 8 <= count && eightPlaces (pos, step, highest, places); i += 8)
        {
            // Two neighbouring samples a lane, the earlier in the lower half:
            // frames f - 1 and f, then f + 1 and f + 2 (linear: f and f + 1).
            __m256 value;
            if constexpr (cubic)
            {
                const __m256i below = _mm256_i32gather_epi32 (base, _mm256_sub_epi32 (places.frames, one), 2);
                const __m256i above = _mm256_i32gather_epi32 (base, _mm256_add_epi32 (places.frames, one), 2);
                value = curve<cubic> (lowerHalves (below), upperHalves (below), lowerHalves (above), upperHalves (above), places.t);
            }
            else
            {
                const __m256i pairs = _mm256_i32gather_epi32 (base, places.frames, 2);
                const __m256 p1 = lowerHalves (pairs);
                value = curve<cubic> (p1, p1, upperHalves (pairs), p1, places.t);
            }
            store (outLeft, i, value, f, left);
            if (outRight != nullptr)
                store (outRight, i, value, f, right);
        }
        position = pos;
        return i;
    }

    template <bool cubic>
    std::size_t readBetweenStereo (const std::uint8_t* data, int highestFirst, double& position, double step, float factor,
                                   float gainLeft, float gainRight, float* outLeft, float* outRight, std::size_t count) noexcept
    {
        double pos = position;
        const __m256 f = _mm256_set1_ps (factor);
        const __m256 left = _mm256_set1_ps (gainLeft);
        const __m256 right = _mm256_set1_ps (gainRight);
        const __m256i one = _mm256_set1_epi32 (1);
        const __m256i highest = _mm256_set1_epi32 (highestFirst);
        const auto* base = reinterpret_cast<const int*> (data);

        std::size_t i = 0;
        EightPlaces places;
        for (; i + 8 <= count && eightPlaces (pos, step, highest, places); i += 8)
        {
            // A frame a lane: the left sample in the lower half, the right in the upper.
            const __m256i at = _mm256_i32gather_epi32 (base, places.frames, 4);
            const __m256i next = _mm256_i32gather_epi32 (base, _mm256_add_epi32 (places.frames, one), 4);
            __m256i before = at;
            __m256i after = next;
            if constexpr (cubic)
            {
                before = _mm256_i32gather_epi32 (base, _mm256_sub_epi32 (places.frames, one), 4);
                after = _mm256_i32gather_epi32 (base, _mm256_add_epi32 (places.frames, _mm256_set1_epi32 (2)), 4);
            }
            store (outLeft, i, curve<cubic> (lowerHalves (before), lowerHalves (at), lowerHalves (next), lowerHalves (after), places.t),
                   f, left);
            store (outRight, i, curve<cubic> (upperHalves (before), upperHalves (at), upperHalves (next), upperHalves (after), places.t),
                   f, right);
        }
        position = pos;
        return i;
    }
}
#include "engine/core/Avx2CodeEnd.inl"
#endif

bool StretchReader::wide() noexcept
{
    return Avx2Dispatch::enabled();
}

std::size_t StretchReader::readBetween16 (bool cubic, const std::uint8_t* data, int channels, std::int64_t highestPlain,
                                          double& pos, double step, float factor, float gainLeft, float gainRight,
                                          float* outLeft, float* outRight, std::size_t count) noexcept
{
   #if ZEN_AVX2_PATHS
    // Frames 1 … highestPlain - 2 have all four neighbours plainly on the wave.
    if (! Avx2Dispatch::enabled() || count < 8 || highestPlain < 3)
        return 0;
    const int highestFirst = static_cast<int> (highestPlain - 2);
    if (channels == 2)
        return cubic ? readBetweenStereo<true> (data, highestFirst, pos, step, factor, gainLeft, gainRight, outLeft, outRight, count)
                     : readBetweenStereo<false> (data, highestFirst, pos, step, factor, gainLeft, gainRight, outLeft, outRight, count);
    return cubic ? readBetweenMono<true> (data, highestFirst, pos, step, factor, gainLeft, gainRight, outLeft, outRight, count)
                 : readBetweenMono<false> (data, highestFirst, pos, step, factor, gainLeft, gainRight, outLeft, outRight, count);
   #else
    return 0;
   #endif
}

std::size_t StretchReader::read16 (const std::uint8_t* data, int channels, double& pos, double step, float factor,
                                   float gainLeft, float gainRight, float* outLeft, float* outRight,
                                   std::size_t count) noexcept
{
   #if ZEN_AVX2_PATHS
    if (! Avx2Dispatch::enabled() || count < 8)
        return 0;
    return channels == 2 ? readStereo (data, pos, step, factor, gainLeft, gainRight, outLeft, outRight, count)
                         : readMono (data, pos, step, factor, gainLeft, gainRight, outLeft, outRight, count);
   #else
    // No AVX2 code on this target: the voice's scalar loop reads everything.
    return 0;
   #endif
}

} // namespace SamplerEngine
