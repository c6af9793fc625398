#include "engine/FilterMix.h"

#include "engine/Filter.h"

#include <atomic>
#include <cstring>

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

    struct Vectors
    {
        Wide b0, b1, b2, a1, a2, x1, x2, y1, y2;
    };

    /* The block split after the third term of the sum: the feed-forward part
       needs no earlier output, so it runs ahead over a stretch; the feedback
       part then advances the vectors sample by sample, each vector's
       recursion overlapping the others'. Then each lane's stretch of outputs
       goes to its buffers, lane by lane in the order they were queued. */
    template <std::size_t numVectors, bool adding>
    [[gnu::always_inline]] inline void runLanes (FilterMix::Lane* lanes, std::uint32_t count) noexcept
    {
        Vectors v[numVectors];
        for (std::size_t l = 0; l < numVectors * width; ++l)
        {
            auto& f = v[l / width];
            const auto j = l % width;
            const auto& k = lanes[l].k;
            const auto& state = lanes[l].state;
            f.b0[j] = k[0], f.b1[j] = k[1], f.b2[j] = k[2], f.a1[j] = k[3], f.a2[j] = k[4];
            f.x1[j] = state[0], f.x2[j] = state[1], f.y1[j] = state[2], f.y2[j] = state[3];
        }

        alignas (32) Wide sums[numVectors][stretch];
        alignas (32) float outs[numVectors * width][stretch];

        for (std::uint32_t start = 0; start < count; start += stretch)
        {
            const std::uint32_t length = count - start < stretch ? count - start : stretch;

            for (std::size_t n = 0; n < numVectors; ++n)
            {
                const float* in[width];
                for (std::size_t j = 0; j < width; ++j)
                    in[j] = lanes[n * width + j].input != nullptr ? lanes[n * width + j].input + start : silence;
                auto& f = v[n];
                for (std::uint32_t i = 0; i < length; ++i)
                {
                    const Wide x = __builtin_convertvector ((WideFloat { in[0][i], in[1][i], in[2][i], in[3][i] }), Wide);
                    sums[n][i] = f.b0 * x + f.b1 * f.x1 + f.b2 * f.x2;
                    f.x2 = f.x1;
                    f.x1 = x;
                }
            }

            for (std::uint32_t i = 0; i < length; ++i)
            {
                for (std::size_t n = 0; n < numVectors; ++n)
                {
                    auto& f = v[n];
                    const Wide y = sums[n][i] - f.a1 * f.y1 - f.a2 * f.y2;
                    f.y2 = f.y1;
                    f.y1 = y;
                    const auto narrow = __builtin_convertvector (y, WideFloat);
                    for (std::size_t j = 0; j < width; ++j)
                        outs[n * width + j][i] = narrow[j];
                }
            }

            for (std::size_t l = 0; l < numVectors * width; ++l)
            {
                const float* from = outs[l];
                for (std::size_t o = 0; o < lanes[l].numOutputs; ++o)
                {
                    float* to = lanes[l].outputs[o] + start;
                    for (std::uint32_t i = 0; i < length; ++i)
                    {
                        if constexpr (adding)
                            to[i] += from[i];
                        else
                            to[i] = from[i];
                    }
                }
            }
        }

        for (std::size_t l = 0; l < numVectors * width; ++l)
        {
            const auto& f = v[l / width];
            const auto j = l % width;
            lanes[l].state = { f.x1[j], f.x2[j], f.y1[j], f.y2[j] };
        }
    }

    template <bool adding>
    [[gnu::always_inline]] inline void runAny (FilterMix::Lane* lanes, std::size_t numVectors, std::uint32_t count) noexcept
    {
        static_assert (maxVectors == 2);
        if (numVectors == 1)
            runLanes<1, adding> (lanes, count);
        else
            runLanes<2, adding> (lanes, count);
    }

    void runBaseline (FilterMix::Lane* lanes, std::size_t numVectors, std::uint32_t count, bool adding) noexcept
    {
        if (adding)
            runAny<true> (lanes, numVectors, count);
        else
            runAny<false> (lanes, numVectors, count);
    }

    // AVX2 without FMA: wider registers, and no fused multiply-add for the
    // compiler to contract the products and sums into.
    __attribute__ ((target ("avx2")))
    void runWide (FilterMix::Lane* lanes, std::size_t numVectors, std::uint32_t count, bool adding) noexcept
    {
        if (adding)
            runAny<true> (lanes, numVectors, count);
        else
            runAny<false> (lanes, numVectors, count);
    }

    const bool processorHasAvx2 = []
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") != 0;
    }();

    std::atomic<bool> baselineForced { false };

    bool sameBits (const float* a, const float* b, std::uint32_t count) noexcept
    {
        return std::memcmp (a, b, count * sizeof (float)) == 0;
    }

    /** Left and right memory of a filter the same, bit for bit. */
    bool sameMemory (const std::array<double, 8>& m) noexcept
    {
        return std::memcmp (&m[0], &m[2], 2 * sizeof (double)) == 0
            && std::memcmp (&m[4], &m[6], 2 * sizeof (double)) == 0;
    }
}

FilterMix::FilterMix (std::uint32_t samples, double rate, Output mode) noexcept
    : count (samples), sampleRate (rate), output (mode)
{
}

bool FilterMix::usesWidePath() noexcept
{
    return processorHasAvx2 && ! baselineForced.load (std::memory_order_relaxed);
}

void FilterMix::forceBaseline (bool baseline) noexcept
{
    baselineForced.store (baseline, std::memory_order_relaxed);
}

void FilterMix::add (Filter& filter, const float* left, const float* right, float* outLeft, float* outRight) noexcept
{
    if (count == 0)
        return;

    const bool shared = sameMemory (filter.memory) && sameBits (left, right, count);
    if (numLanes + (shared ? 1 : 2) > maxLanes)
        flush();

    if (shared)
    {
        addLane (filter, left, 0, true, outLeft, outRight);
        return;
    }
    addLane (filter, left, 0, false, outLeft, nullptr);
    addLane (filter, right, 1, false, outRight, nullptr);
}

void FilterMix::addLane (Filter& filter, const float* input, std::size_t channel, bool shared,
                         float* first, float* second) noexcept
{
    auto& m = filter.memory;
    const auto c = 2 * channel;
    lanes[numLanes++] = { input, { first, second }, second != nullptr ? 2u : 1u, filter.coefficientsFor (sampleRate),
                          { m[c], m[c + 1], m[4 + c], m[5 + c] }, &m, channel, shared };
}

void FilterMix::flush() noexcept
{
    if (numLanes == 0)
        return;

    const auto numVectors = (numLanes + width - 1) / width;
    for (auto l = numLanes; l < numVectors * width; ++l)
        lanes[l] = {};   // silent, with nowhere to go

    if (usesWidePath())
        runWide (lanes.data(), numVectors, count, output == Output::add);
    else
        runBaseline (lanes.data(), numVectors, count, output == Output::add);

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
