#include "engine/voice/StretchReader.h"

#include "engine/core/Avx2Dispatch.h"
#include "engine/voice/BetweenFrames.h"

#include <bit>
#include <cmath>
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

    /** The frames of eight positions (truncated: below 2^31, as the scalar truncation). */
    [[gnu::always_inline]] inline __m256i framesOf (__m256d low, __m256d high) noexcept
    {
        return _mm256_set_m128i (_mm256_cvttpd_epi32 (high), _mm256_cvttpd_epi32 (low));
    }

    /** The frames of the next eight positions, added one by one. */
    [[gnu::always_inline]] inline __m256i eightFrames (double& pos, double step) noexcept
    {
        const __m256d low = fourPositions (pos, step);
        const __m256d high = fourPositions (pos, step);
        return framesOf (low, high);
    }

    /* Where every position of a stretch lies in one binade [2^k, 2^(k+1))
       of the doubles, the serial additions can be made side by side. There
       the doubles are the multiples of u = 2^(k-52), so p + step rounds to
       p + r, r being step rounded to a multiple of u: the same r for every p
       of the binade (a step exactly halfway between two multiples, whose
       rounding would go by p's last bit, is left to the serial path). Then
       position i is p + i r exactly, and p + i r computed in one rounding
       is that very double: i r and p + i r are multiples of u smaller than
       2^(k+1), so both are exact. */
    struct EvenSteps
    {
        __m256d lowOffsets;    // 0, r, 2r, 3r
        __m256d highOffsets;   // 4r … 7r
        double eight;          // 8r
        std::size_t groups;    // groups of eight from pos on whose positions and the next lie in the binade
    };

    /** The even steps from pos on, for at most `most` groups of eight (none
        where the serial additions must make the positions). Positions stay
        at 1 or above: no frame 0 among them. */
    [[gnu::always_inline]] inline EvenSteps evenStepsFrom (double pos, double step, std::size_t most) noexcept
    {
        EvenSteps even {};
        if (! (pos >= 1.0 && pos < StretchReader::maxFrames) || ! (step != 0.0))
            return even;
        const double low = std::bit_cast<double> (std::bit_cast<std::uint64_t> (pos) & 0xfff0000000000000u);   // 2^k
        const double high = 2.0 * low;
        const double next = pos + step;
        // The first addition must stay in the binade (above its floor when
        // going down, where the doubles below are closer together).
        if (! (next < high && next > low))
            return even;
        const double r = next - pos;   // exact: two multiples of u in the binade
        if (std::abs (step - r) == low * 0x1p-53)   // exact (Sterbenz, or r = 0); halfway: u / 2
            return even;
        // Groups g = 1 … G with pos + 8 g r still inside: G below the room over 8r.
        const double q = step > 0.0 ? (high - pos) / (8.0 * r) : (low - pos) / (8.0 * r);
        if (! (q > 1.0))
            return even;
        even.groups = q - 1.0 >= static_cast<double> (most) ? most : static_cast<std::size_t> (q) - 1;
        // i r for i = 0 … 7: exact products.
        const __m256d steps = _mm256_set1_pd (r);
        even.lowOffsets = _mm256_mul_pd (steps, _mm256_set_pd (3.0, 2.0, 1.0, 0.0));
        even.highOffsets = _mm256_mul_pd (steps, _mm256_set_pd (7.0, 6.0, 5.0, 4.0));
        even.eight = 8.0 * r;
        return even;
    }

    [[gnu::always_inline]] inline void store (float* out, std::size_t i, __m256 values, __m256 factor, __m256 gain) noexcept
    {
        _mm256_storeu_ps (out + i, _mm256_mul_ps (_mm256_mul_ps (values, factor), gain));
    }

    /** Groups of eight samples from i on, as far as count goes: each group's
        frames go to put (i, frames, onFrameZero); onFrameZero is false where
        no frame is 0. Returns where it stopped; pos moves past the groups. */
    template <typename Put>
    [[gnu::always_inline]] inline std::size_t readGroups (double& pos, double step, std::size_t count, Put&& put) noexcept
    {
        std::size_t i = 0;
        while (i + 8 <= count)
        {
            const auto even = evenStepsFrom (pos, step, (count - i) / 8);
            if (even.groups > 0)
            {
                __m256d start = _mm256_set1_pd (pos);
                const __m256d eight = _mm256_set1_pd (even.eight);
                const std::size_t end = i + 8 * even.groups;
                // Two groups a turn (8r … 15r are exact too: the positions up
                // to the last group's end lie in the binade), then the one left.
                const __m256d sixteen = _mm256_add_pd (eight, eight);
                const __m256d thirdOffsets = _mm256_add_pd (even.lowOffsets, eight);
                const __m256d fourthOffsets = _mm256_add_pd (even.highOffsets, eight);
                for (; i + 16 <= end; i += 16)
                {
                    put (i, framesOf (_mm256_add_pd (start, even.lowOffsets), _mm256_add_pd (start, even.highOffsets)), false);
                    put (i + 8, framesOf (_mm256_add_pd (start, thirdOffsets), _mm256_add_pd (start, fourthOffsets)), false);
                    start = _mm256_add_pd (start, sixteen);
                }
                if (i < end)
                {
                    put (i, framesOf (_mm256_add_pd (start, even.lowOffsets), _mm256_add_pd (start, even.highOffsets)), false);
                    start = _mm256_add_pd (start, eight);
                    i += 8;
                }
                pos = _mm256_cvtsd_f64 (start);
                if (i + 8 > count)
                    break;
            }
            // A group the serial additions make (across a binade's edge, from
            // below 1, or at a step halfway between two multiples).
            put (i, eightFrames (pos, step), true);
            i += 8;
        }
        return i;
    }

    template <bool withRight>
    [[gnu::always_inline]] inline std::size_t readMonoTo (const std::uint8_t* data, double& position, double step, float factor, float gainLeft, float gainRight,
                          float* outLeft, float* outRight, std::size_t count) noexcept
    {
        double pos = position;   // in a register, not behind the reference the stores might alias
        const __m256 f = _mm256_set1_ps (factor);
        const __m256 left = _mm256_set1_ps (gainLeft);
        const __m256 right = _mm256_set1_ps (gainRight);
        const __m256i one = _mm256_set1_epi32 (1);
        const auto* base = reinterpret_cast<const int*> (data);
        // Two bytes before the data: frame f's lane loads from there at 2f,
        // which lies on the data for every frame from 1 on.
        const auto* beforeData = reinterpret_cast<const int*> (reinterpret_cast<std::uintptr_t> (data) - 2);

        const auto put = [&] (std::size_t i, __m256i frames, bool onFrameZero) __attribute__ ((always_inline))
        {
            // Each lane loads its sample's two bytes with the two before them
            // and keeps the upper half, so no load reaches past the last frame.
            // Frame 0 has nothing before it: its lanes load nothing and take
            // the first frame in the upper half.
            __m256i pairs;
            if (onFrameZero)
            {
                std::int16_t first;
                std::memcpy (&first, data, sizeof (first));
                const __m256i firstPair = _mm256_set1_epi32 (static_cast<std::int32_t> (static_cast<std::uint32_t> (static_cast<std::uint16_t> (first)) << 16));
                pairs = _mm256_mask_i32gather_epi32 (firstPair, base, _mm256_sub_epi32 (frames, one),
                                                     _mm256_cmpgt_epi32 (frames, _mm256_setzero_si256()), 2);
            }
            else
            {
                pairs = _mm256_i32gather_epi32 (beforeData, frames, 2);
            }
            const __m256 samples = _mm256_cvtepi32_ps (_mm256_srai_epi32 (pairs, 16));
            store (outLeft, i, samples, f, left);
            if constexpr (withRight)
                store (outRight, i, samples, f, right);
        };
        const auto done = readGroups (pos, step, count, put);
        position = pos;
        return done;
    }

    std::size_t readMono (const std::uint8_t* data, double& position, double step, float factor, float gainLeft, float gainRight,
                          float* outLeft, float* outRight, std::size_t count) noexcept
    {
        // Whether the right side is written is settled once, not in every group.
        return outRight != nullptr ? readMonoTo<true> (data, position, step, factor, gainLeft, gainRight, outLeft, outRight, count)
                                   : readMonoTo<false> (data, position, step, factor, gainLeft, gainRight, outLeft, outRight, count);
    }

    std::size_t readStereo (const std::uint8_t* data, double& position, double step, float factor, float gainLeft, float gainRight,
                            float* outLeft, float* outRight, std::size_t count) noexcept
    {
        double pos = position;
        const __m256 f = _mm256_set1_ps (factor);
        const __m256 left = _mm256_set1_ps (gainLeft);
        const __m256 right = _mm256_set1_ps (gainRight);
        const auto* base = reinterpret_cast<const int*> (data);

        const auto put = [&] (std::size_t i, __m256i frames, bool) __attribute__ ((always_inline))
        {
            // A frame's four bytes: the left sample in the lower half, the right in the upper.
            const __m256i both = _mm256_i32gather_epi32 (base, frames, 4);
            store (outLeft, i, _mm256_cvtepi32_ps (_mm256_srai_epi32 (_mm256_slli_epi32 (both, 16), 16)), f, left);
            store (outRight, i, _mm256_cvtepi32_ps (_mm256_srai_epi32 (both, 16)), f, right);
        };
        const auto done = readGroups (pos, step, count, put);
        position = pos;
        return done;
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
