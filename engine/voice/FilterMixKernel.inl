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

/* The filter's recursion, y = ((((b0 x + b1 x1) + b2 x2) - a1 y1) - a2 y2),
   in double precision and in that order, split after the third term: the
   feed-forward half needs no earlier output, the feedback half does. T is
   one channel's double or a vector of lanes: every path below runs these
   two, so none can drift from the others. */
template <typename T>
[[gnu::always_inline]] inline T feedForward (const T& b0, const T& b1, const T& b2, T& x1, T& x2, const T& x) noexcept
{
    const T sum = b0 * x + b1 * x1 + b2 * x2;
    x2 = x1;
    x1 = x;
    return sum;
}

template <typename T>
[[gnu::always_inline]] inline T feedBack (const T& sum, const T& a1, const T& a2, T& y1, T& y2) noexcept
{
    const T y = sum - a1 * y1 - a2 * y2;
    y2 = y1;
    y1 = y;
    return y;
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
template <std::size_t numVectors>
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
                sums[n][i] = feedForward (f.b0, f.b1, f.b2, f.x1, f.x2, widen (samples));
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
        const auto output = [&v, &sums] (std::uint32_t i, std::size_t n) __attribute__ ((always_inline))
        {
            auto& f = v[n];
            return __builtin_convertvector (feedBack (sums[n][i], f.a1, f.a2, f.y1, f.y2), WideFloat);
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
                    across[n].rows[s] = output (t + s, n);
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
                const auto narrow = output (t, n);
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
                    to[i] += from[i];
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

inline void run (FilterMix::Lane* lanes, std::size_t numVectors, std::uint32_t count) noexcept
{
    static_assert (maxVectors == 2);
    if (numVectors == 1)
        runLanes<1> (lanes, count);
    else
        runLanes<2> (lanes, count);
}

/** One stereo filter over count samples in plain doubles, the two channels
    side by side, added into the outputs: for a single voice, whose lanes
    would leave a vector mostly empty. m is its memory (FilterState's order). */
inline void runOne (const std::array<double, 5>& k, std::array<double, 8>& m, const float* left, const float* right,
                    float* outLeft, float* outRight, std::uint32_t count) noexcept
{
    const double b0 = k[0], b1 = k[1], b2 = k[2], a1 = k[3], a2 = k[4];
    double lx1 = m[0], lx2 = m[1], rx1 = m[2], rx2 = m[3], ly1 = m[4], ly2 = m[5], ry1 = m[6], ry2 = m[7];
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const double l = feedBack (feedForward (b0, b1, b2, lx1, lx2, static_cast<double> (left[i])), a1, a2, ly1, ly2);
        const double r = feedBack (feedForward (b0, b1, b2, rx1, rx2, static_cast<double> (right[i])), a1, a2, ry1, ry2);
        outLeft[i] += static_cast<float> (l);
        outRight[i] += static_cast<float> (r);
    }
    m = { lx1, lx2, rx1, rx2, ly1, ly2, ry1, ry2 };
}

inline void addInto (float* __restrict to, const float* __restrict from, std::uint64_t count) noexcept
{
    for (std::uint64_t i = 0; i < count; ++i)
        to[i] += from[i];
}
