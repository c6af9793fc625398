// The lanes' arithmetic, included twice by FilterMix.cpp: once compiled for
// baseline x86-64 and once for AVX2, from the same source, so that the two
// paths cannot drift apart. It expects Wide, WideFloat, width, maxVectors,
// stretch, silence and widen (float to double, lane by lane) to be declared,
// and includes nothing itself.

struct FourByFour { WideFloat rows[4]; const WideFloat& operator[] (std::size_t i) const noexcept { return rows[i]; } };

[[gnu::always_inline]] inline WideFloat loadFour (const float* from) noexcept
{
    WideFloat four;
    __builtin_memcpy (&four, from, sizeof (four));
    return four;
}

/** Rows become columns: element j of row i goes to element i of row j. */
[[gnu::always_inline]] inline FourByFour transposed (const FourByFour& m) noexcept
{
    const auto t0 = __builtin_shufflevector (m[0], m[1], 0, 4, 1, 5);
    const auto t1 = __builtin_shufflevector (m[0], m[1], 2, 6, 3, 7);
    const auto t2 = __builtin_shufflevector (m[2], m[3], 0, 4, 1, 5);
    const auto t3 = __builtin_shufflevector (m[2], m[3], 2, 6, 3, 7);
    return { { __builtin_shufflevector (t0, t2, 0, 1, 4, 5), __builtin_shufflevector (t0, t2, 2, 3, 6, 7),
               __builtin_shufflevector (t1, t3, 0, 1, 4, 5), __builtin_shufflevector (t1, t3, 2, 3, 6, 7) } };
}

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
            const auto feed = [&f, &sums, n] (std::uint32_t i, WideFloat samples) __attribute__ ((always_inline))
            {
                const Wide x = widen (samples);
                sums[n][i] = f.b0 * x + f.b1 * f.x1 + f.b2 * f.x2;
                f.x2 = f.x1;
                f.x1 = x;
            };

            std::uint32_t i = 0;
            for (; i + width <= length; i += width)
            {
                // Four samples of each lane turned into four samples of all lanes.
                const auto across = transposed ({ loadFour (in[0] + i), loadFour (in[1] + i), loadFour (in[2] + i), loadFour (in[3] + i) });
                for (std::uint32_t s = 0; s < width; ++s)
                    feed (i + s, across[s]);
            }
            for (; i < length; ++i)
                feed (i, WideFloat { in[0][i], in[1][i], in[2][i], in[3][i] });
        }

        // One sample of every vector's recursion: the lanes' outputs at sample i.
        const auto feedBack = [&v, &sums] (std::uint32_t i, std::size_t n) __attribute__ ((always_inline))
        {
            auto& f = v[n];
            const Wide y = sums[n][i] - f.a1 * f.y1 - f.a2 * f.y2;
            f.y2 = f.y1;
            f.y1 = y;
            return __builtin_convertvector (y, WideFloat);
        };

        // Four samples per turn, so that the memory's shift costs no moves; the
        // four outputs of each vector (lanes across) are turned into four
        // samples of each lane and stored whole.
        std::uint32_t t = 0;
        for (; t + width <= length; t += width)
        {
            FourByFour across[numVectors];
            for (std::uint32_t s = 0; s < width; ++s)
                for (std::size_t n = 0; n < numVectors; ++n)
                    across[n].rows[s] = feedBack (t + s, n);
            for (std::size_t n = 0; n < numVectors; ++n)
            {
                const auto down = transposed (across[n]);
                for (std::size_t j = 0; j < width; ++j)
                    __builtin_memcpy (&outs[n * width + j][t], &down[j], sizeof (WideFloat));
            }
        }
        for (; t < length; ++t)
            for (std::size_t n = 0; n < numVectors; ++n)
            {
                const auto narrow = feedBack (t, n);
                for (std::size_t j = 0; j < width; ++j)
                    outs[n * width + j][t] = narrow[j];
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

inline void run (FilterMix::Lane* lanes, std::size_t numVectors, std::uint32_t count, bool adding) noexcept
{
    if (adding)
        runAny<true> (lanes, numVectors, count);
    else
        runAny<false> (lanes, numVectors, count);
}

inline void addInto (float* __restrict to, const float* __restrict from, std::uint64_t count) noexcept
{
    for (std::uint64_t i = 0; i < count; ++i)
        to[i] += from[i];
}
