#include "engine/voice/FilterMix.h"

#include "engine/core/Avx2Dispatch.h"
#include "engine/shaping/FilterState.h"

#include <cstdint>
#include <cstring>
#include <type_traits>
#if ZEN_AVX2_PATHS
 #include <immintrin.h>
#endif

// Every function that takes or returns the wide vectors below is inlined, so
// none passes them across the baseline and AVX2 calling conventions.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace SamplerEngine
{

namespace
{
    /* Four lanes of doubles. The vector operations act on every lane exactly
       as the scalar ones do, whether the compiler maps them onto one 256-bit
       register (the AVX2 path) or two 128-bit ones (baseline x86-64). */
    using Wide = double __attribute__ ((vector_size (4 * sizeof (double))));
    using WideFloat = float __attribute__ ((vector_size (4 * sizeof (float))));

    constexpr std::size_t width = 4;
    constexpr std::size_t maxVectors = FilterMix::maxLanes / width;
    // One stretch of feed-forward sums and outputs: 4 KiB and 2 KiB at most.
    constexpr std::uint32_t stretch = 64;
    alignas (32) const float silence[stretch] {};

    /* The same kernel twice, for baseline x86-64 and for AVX2. The AVX2 copy
       has no FMA: there is no fused multiply-add for the compiler to
       contract the products and sums into. */
    namespace Baseline
    {
        [[gnu::always_inline]] inline Wide widen (WideFloat samples) noexcept
        {
            return __builtin_convertvector (samples, Wide);
        }

#include "engine/voice/FilterMixKernel.inl"
    }

#if ZEN_AVX2_PATHS
#include "engine/core/Avx2CodeBegin.inl"
    namespace Avx2
    {
        // The same exact conversion in one instruction.
        [[gnu::always_inline]] inline Wide widen (WideFloat samples) noexcept
        {
            return reinterpret_cast<Wide> (_mm256_cvtps_pd (reinterpret_cast<__m128> (samples)));
        }

#include "engine/voice/FilterMixKernel.inl"
    }
#include "engine/core/Avx2CodeEnd.inl"
#else
    // No AVX2 code on this target: Avx2Dispatch never enables it, and the
    // dispatching below finds the baseline copy under either name.
    namespace Avx2 = Baseline;
#endif

    bool sameBits (const float* a, const float* b, std::uint32_t count) noexcept
    {
        return a == b || std::memcmp (a, b, count * sizeof (float)) == 0;
    }

    /** Left and right memory of a filter the same, bit for bit. */
    bool sameMemory (const std::array<double, 8>& m) noexcept
    {
        return std::memcmp (&m[0], &m[2], 2 * sizeof (double)) == 0
            && std::memcmp (&m[4], &m[6], 2 * sizeof (double)) == 0;
    }
}

FilterMix::FilterMix (std::uint32_t samples, double rate, Outputs into) noexcept
    : count (samples), sampleRate (rate), outputs (into)
{
}

bool FilterMix::usesWidePath() noexcept
{
    return Avx2Dispatch::enabled();
}

void FilterMix::addInto (float* to, const float* from, std::uint64_t samples) noexcept
{
    if (usesWidePath())
        Avx2::addInto (to, from, samples);
    else
        Baseline::addInto (to, from, samples);
}

void FilterMix::add (FilterState& filter, const float* left, const float* right, float* outLeft, float* outRight) noexcept
{
    if (count == 0)
        return;

    const bool shared = sameMemory (filter.getMemory()) && sameBits (left, right, count);
    if (numLanes + (shared ? 1 : 2) > maxLanes)
        flush();

    const auto& k = filter.coefficients (sampleRate);
    if (shared)
    {
        addLane (filter, k, left, 0, true, outLeft, outRight);
        return;
    }
    addLane (filter, k, left, 0, false, outLeft, nullptr);
    addLane (filter, k, right, 1, false, outRight, nullptr);
}

void FilterMix::addOne (FilterState& filter, const float* left, const float* right, float* outLeft, float* outRight,
                        std::uint32_t samples, double rate) noexcept
{
    if (samples == 0)
        return;
    // The same sums on either path: plain doubles need nothing of AVX2.
    Baseline::runOne<false> (filter.coefficients (rate), filter.getMemory(), left, right, outLeft, outRight, samples);
}

void FilterMix::writeOne (FilterState& filter, const float* left, const float* right, float* outLeft, float* outRight,
                          std::uint32_t samples, double rate) noexcept
{
    if (samples == 0)
        return;
    Baseline::runOne<true> (filter.coefficients (rate), filter.getMemory(), left, right, outLeft, outRight, samples);
}

void FilterMix::addLane (FilterState& filter, const std::array<double, 5>& k, const float* input, std::size_t channel,
                         bool shared, float* first, float* second) noexcept
{
    auto& m = filter.getMemory();
    const auto c = 2 * channel;
    lanes[numLanes++] = { input, { first, second }, second != nullptr ? 2u : 1u, k,
                          { m[c], m[c + 1], m[4 + c], m[5 + c] }, &m, channel, shared };
}

FilterMix::Routing FilterMix::routing() const noexcept
{
    const auto apart = [this] (const float* a, const float* b)
    {
        const auto x = reinterpret_cast<std::uintptr_t> (a);
        const auto y = reinterpret_cast<std::uintptr_t> (b);
        const auto bytes = static_cast<std::uintptr_t> (count) * sizeof (float);
        return a != nullptr && b != nullptr && (x >= y ? x - y : y - x) >= bytes;
    };

    const auto& first = lanes[0];
    if (first.shared)
    {
        const auto left = first.outputs[0];
        const auto right = first.outputs[1];
        if (! apart (left, right))
            return Routing::General;
        for (std::size_t l = 1; l < numLanes; ++l)
            if (! lanes[l].shared || lanes[l].outputs[0] != left || lanes[l].outputs[1] != right)
                return Routing::General;
        return std::memcmp (left, right, count * sizeof (float)) == 0 ? Routing::SharedOnce : Routing::SharedBoth;
    }

    if (numLanes % 2 != 0 || first.numOutputs != 1)
        return Routing::General;
    const auto left = first.outputs[0];
    const auto right = lanes[1].outputs[0];
    if (! apart (left, right))
        return Routing::General;
    for (std::size_t l = 0; l < numLanes; ++l)
        if (lanes[l].shared || lanes[l].numOutputs != 1 || lanes[l].outputs[0] != (l % 2 == 0 ? left : right))
            return Routing::General;
    return Routing::Pairs;
}

void FilterMix::flush() noexcept
{
    if (numLanes == 0)
        return;

    const auto numVectors = (numLanes + width - 1) / width;
    for (auto l = numLanes; l < numVectors * width; ++l)
        lanes[l] = {};   // silent, with nowhere to go

    const auto route = outputs == Outputs::Written ? Routing::Apart : routing();
    float* busLeft = lanes[0].outputs[0];
    float* busRight = route == Routing::Pairs ? lanes[1].outputs[0] : lanes[0].outputs[1];
    if (usesWidePath())
        Avx2::run (lanes.data(), numLanes, route, busLeft, busRight, numVectors, count);
    else
        Baseline::run (lanes.data(), numLanes, route, busLeft, busRight, numVectors, count);

    for (std::size_t l = 0; l < numLanes; ++l)
    {
        const auto& lane = lanes[l];
        auto& m = *lane.memory;
        for (std::size_t c = 0; c < 2; ++c)
            if (lane.shared || c == lane.channel)
            {
                m[2 * c] = lane.state[0];
                m[2 * c + 1] = lane.state[1];
                m[4 + 2 * c] = lane.state[2];
                m[5 + 2 * c] = lane.state[3];
            }
    }
    numLanes = 0;
}

} // namespace SamplerEngine
