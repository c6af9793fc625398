#include "engine/voice/StretchReader.h"

#include "engine/core/Avx2Dispatch.h"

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
}
#include "engine/core/Avx2CodeEnd.inl"
#endif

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
