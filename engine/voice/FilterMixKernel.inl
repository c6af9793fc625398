// The lanes' arithmetic, included twice by FilterMix.cpp: once compiled for
// baseline x86-64 and once for AVX2, from the same source, so that the two
// paths cannot drift apart. It expects Wide, WideFloat, width, maxVectors,
// stretch, silence and widen (float to double, lane by lane) to be declared
// (and <type_traits> included),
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

/* The same sum from products kept: where b2 = b0 and b1 = +-2 b0 (the
   low-pass and the high-pass), b1 x1 is exactly +-2 (b0 x1) (a power of two
   scales a product without rounding it again: these doubles, of float
   samples and coefficients far from the ends of the range, never overflow
   or fall below the normal numbers), and b2 x2 is b0 x2: the products p = b0 x
   of the two samples before, kept, give ((p + c1 p1) + p2) with c1 = +-2,
   the very bits of ((b0 x + b1 x1) + b2 x2), for one product a sample
   instead of three. The memory's x1 and x2 are the block's last two inputs. */
template <typename T>
[[gnu::always_inline]] inline T feedForwardOfProducts (const T& b0, const T& c1, T& p1, T& p2, const T& x) noexcept
{
    const T p = b0 * x;
    const T sum = p + c1 * p1 + p2;
    p2 = p1;
    p1 = p;
    return sum;
}

/** Whether a filter's coefficients allow feedForwardOfProducts. */
[[gnu::always_inline]] inline bool productsHold (const std::array<double, 5>& k) noexcept
{
    return k[2] == k[0] && (k[1] == 2.0 * k[0] || k[1] == -2.0 * k[0]);
}

struct Vectors
{
    Wide b0, b1, b2, a1, a2, x1, x2, y1, y2;
    Wide c1, p1, p2;   // for feedForwardOfProducts
};

[[gnu::always_inline]] inline void storeFour (float* to, const WideFloat& four) noexcept
{
    __builtin_memcpy (to, &four, sizeof (four));
}

/* The block four samples at a time: each vector's four lanes' inputs turned
   into four samples of all lanes, the recursion advanced over them (the
   vectors' recursions overlapping one another), and the outputs turned back
   into four samples of each lane. They go to their buffers in the order the
   lanes were queued, in one of two ways:
   - General: each lane's stretch of outputs is kept, then added into its
     buffers lane by lane;
   - onto one bus (FilterMix::Routing), every queued lane adding into the
     same left and right buffers: four samples of the bus are loaded, every
     lane's four outputs added onto them in queue order, straight from the
     transposed vectors, and stored once. Per sample, that is the same chain
     of sums the general way makes;
   - Apart: each lane's outputs are buffers of its own, written (not added
     into) straight from the transposed vectors: the samples themselves,
     which is what adding them into silence meant, save the sign of a zero
     (0 + -0 is +0): a written -0 is what the lane adds into a bus on a
     single thread, so a bus that receives it later gets its very sum. */
template <std::size_t numVectors, FilterMix::Routing routing, bool full, bool products>
[[gnu::always_inline]] inline void runLanes (FilterMix::Lane* lanes, std::size_t numLanes, float* busLeft, float* busRight,
                                             std::uint32_t count) noexcept
{
    using Routing = FilterMix::Routing;
    Vectors v[numVectors];
    for (std::size_t l = 0; l < numVectors * width; ++l)
    {
        auto& f = v[l / width];
        const auto j = l % width;
        const auto& k = lanes[l].k;
        const auto& state = lanes[l].state;
        f.b0[j] = k[0], f.b1[j] = k[1], f.b2[j] = k[2], f.a1[j] = k[3], f.a2[j] = k[4];
        f.x1[j] = state[0], f.x2[j] = state[1], f.y1[j] = state[2], f.y2[j] = state[3];
        f.c1[j] = k[1] == 2.0 * k[0] ? 2.0 : -2.0;
    }
    if constexpr (products)
        for (auto& f : v)
        {
            f.p1 = f.b0 * f.x1;
            f.p2 = f.b0 * f.x2;
        }

    alignas (32) float outs[routing == Routing::General ? numVectors * width : 1][stretch];   // Apart: the filler's

    /* Lane l's outputs (lanes across, or one lane's samples) onto the bus:
       a shared lane onto both sides (onto the left alone when the two sides
       hold the same bits, the right then taking the left's sums), the lanes
       of a pair onto the left and the right in turn. */
    const auto ontoBus = [numLanes] (std::size_t l, auto& left, auto& right, const auto& values) __attribute__ ((always_inline))
    {
        if (! full && l >= numLanes)
            return;   // filling the vector: silent, with nowhere to go
        if constexpr (routing == Routing::SharedOnce)
        {
            left += values;
        }
        else if constexpr (routing == Routing::SharedBoth)
        {
            left += values;
            right += values;
        }
        else if constexpr (routing == Routing::Pairs)
        {
            if (l % 2 == 0)
                left += values;
            else
                right += values;
        }
    };

    // One sample of a vector's recursion: the lanes' outputs for their inputs.
    const auto output = [&v] (std::size_t n, WideFloat samples) __attribute__ ((always_inline))
    {
        auto& f = v[n];
        Wide sum;
        if constexpr (products)
            sum = feedForwardOfProducts (f.b0, f.c1, f.p1, f.p2, widen (samples));
        else
            sum = feedForward (f.b0, f.b1, f.b2, f.x1, f.x2, widen (samples));
        return __builtin_convertvector (feedBack (sum, f.a1, f.a2, f.y1, f.y2), WideFloat);
    };

    for (std::uint32_t start = 0; start < count; start += stretch)
    {
        const std::uint32_t length = count - start < stretch ? count - start : stretch;

        const float* in[numVectors][width];
        for (std::size_t n = 0; n < numVectors; ++n)
            for (std::size_t j = 0; j < width; ++j)
                in[n][j] = lanes[n * width + j].input != nullptr ? lanes[n * width + j].input + start : silence;
        // Apart: where each lane writes its first output (a vector's filler
        // into a stretch nobody reads; a second output is copied at the end).
        float* to[routing == Routing::Apart ? numVectors * width : 1] {};
        if constexpr (routing == Routing::Apart)
            for (std::size_t l = 0; l < numVectors * width; ++l)
                to[l] = lanes[l].numOutputs > 0 ? lanes[l].outputs[0] + start : outs[0];

        // Four samples per turn, so that the memory's shift costs no moves.
        std::uint32_t t = 0;
        for (; t + width <= length; t += width)
        {
            // Four samples of each lane turned into four samples of all
            // lanes, run, and the outputs (lanes across) kept for routing.
            FourByFour across[numVectors];
            for (std::size_t n = 0; n < numVectors; ++n)
            {
                const auto samples = transposed ({ loadFour (in[n][0] + t), loadFour (in[n][1] + t), loadFour (in[n][2] + t), loadFour (in[n][3] + t) });
                for (std::uint32_t s = 0; s < width; ++s)
                    across[n].rows[s] = output (n, samples[s]);
            }

            if constexpr (routing == Routing::General)
            {
                for (std::size_t n = 0; n < numVectors; ++n)
                {
                    const auto down = transposed (across[n]);
                    for (std::size_t j = 0; j < width; ++j)
                        storeFour (&outs[n * width + j][t], down[j]);
                }
            }
            else if constexpr (routing == Routing::Apart)
            {
                for (std::size_t n = 0; n < numVectors; ++n)
                {
                    const auto down = transposed (across[n]);
                    for (std::size_t j = 0; j < width; ++j)
                        storeFour (to[n * width + j] + t, down[j]);
                }
            }
            else
            {
                auto left = loadFour (busLeft + start + t);
                auto right = routing == Routing::SharedOnce ? left : loadFour (busRight + start + t);
                for (std::size_t n = 0; n < numVectors; ++n)
                {
                    const auto down = transposed (across[n]);
                    for (std::size_t j = 0; j < width; ++j)
                        ontoBus (n * width + j, left, right, down[j]);
                }
                storeFour (busLeft + start + t, left);
                storeFour (busRight + start + t, routing == Routing::SharedOnce ? left : right);
            }
        }
        for (; t < length; ++t)
        {
            float left = 0.0f, right = 0.0f;
            if constexpr (routing != Routing::General && routing != Routing::Apart)
            {
                left = busLeft[start + t];
                right = busRight[start + t];
            }
            for (std::size_t n = 0; n < numVectors; ++n)
            {
                const auto narrow = output (n, WideFloat { in[n][0][t], in[n][1][t], in[n][2][t], in[n][3][t] });
                for (std::size_t j = 0; j < width; ++j)
                {
                    if constexpr (routing == Routing::General)
                        outs[n * width + j][t] = narrow[j];
                    else if constexpr (routing == Routing::Apart)
                        to[n * width + j][t] = narrow[j];
                    else
                        ontoBus (n * width + j, left, right, narrow[j]);
                }
            }
            if constexpr (routing != Routing::General && routing != Routing::Apart)
            {
                busLeft[start + t] = left;
                busRight[start + t] = routing == Routing::SharedOnce ? left : right;
            }
        }

        if constexpr (routing == Routing::General)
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

    if constexpr (routing == Routing::Apart)
        for (std::size_t l = 0; l < numLanes; ++l)
            if (lanes[l].numOutputs == 2)
                __builtin_memcpy (lanes[l].outputs[1], lanes[l].outputs[0], count * sizeof (float));   // a shared lane's second side

    for (std::size_t l = 0; l < numVectors * width; ++l)
    {
        const auto& f = v[l / width];
        const auto j = l % width;
        lanes[l].state = { f.x1[j], f.x2[j], f.y1[j], f.y2[j] };
        if constexpr (products)
        {
            // The inputs the memory keeps, as the recursion would have shifted them in.
            const float* in = lanes[l].input;
            const auto at = [in] (std::uint32_t i) { return in != nullptr ? static_cast<double> (in[i]) : 0.0; };
            if (count >= 2)
                lanes[l].state[1] = at (count - 2);
            else
                lanes[l].state[1] = f.x1[j];
            lanes[l].state[0] = at (count - 1);
        }
    }
}

template <FilterMix::Routing routing>
inline void runRouted (FilterMix::Lane* lanes, std::size_t numLanes, float* busLeft, float* busRight,
                       std::size_t numVectors, std::uint32_t count) noexcept
{
    static_assert (maxVectors == 2);
    // Full vectors (the usual group) test no lane for being filler, and
    // keep their products where every lane's coefficients allow it.
    const bool full = numLanes == numVectors * width;
    bool products = full;
    for (std::size_t l = 0; l < numLanes && products; ++l)
        products = productsHold (lanes[l].k);
    const auto run = [&] (auto vectors, auto isFull, auto withProducts) __attribute__ ((always_inline))
    {
        runLanes<decltype (vectors)::value, routing, decltype (isFull)::value, decltype (withProducts)::value> (lanes, numLanes, busLeft, busRight, count);
    };
    using One = std::integral_constant<std::size_t, 1>;
    using Two = std::integral_constant<std::size_t, 2>;
    using Yes = std::true_type;
    using No = std::false_type;
    if (numVectors == 1)
        full ? (products ? run (One {}, Yes {}, Yes {}) : run (One {}, Yes {}, No {})) : run (One {}, No {}, No {});
    else
        full ? (products ? run (Two {}, Yes {}, Yes {}) : run (Two {}, Yes {}, No {})) : run (Two {}, No {}, No {});
}

inline void run (FilterMix::Lane* lanes, std::size_t numLanes, FilterMix::Routing routing, float* busLeft, float* busRight,
                 std::size_t numVectors, std::uint32_t count) noexcept
{
    using Routing = FilterMix::Routing;
    switch (routing)
    {
        case Routing::SharedOnce: runRouted<Routing::SharedOnce> (lanes, numLanes, busLeft, busRight, numVectors, count); break;
        case Routing::SharedBoth: runRouted<Routing::SharedBoth> (lanes, numLanes, busLeft, busRight, numVectors, count); break;
        case Routing::Pairs:      runRouted<Routing::Pairs> (lanes, numLanes, busLeft, busRight, numVectors, count); break;
        case Routing::Apart:      runRouted<Routing::Apart> (lanes, numLanes, busLeft, busRight, numVectors, count); break;
        case Routing::General:
        default:                  runRouted<Routing::General> (lanes, numLanes, busLeft, busRight, numVectors, count); break;
    }
}

/** One stereo filter over count samples in plain doubles, the two channels
    side by side, added into the outputs (or written over them, the right
    one only when there is one): for a single voice, whose lanes would leave
    a vector mostly empty. m is its memory (FilterState's order). */
template <bool written>
inline void runOne (const std::array<double, 5>& k, std::array<double, 8>& m, const float* left, const float* right,
                    float* outLeft, float* outRight, std::uint32_t count) noexcept
{
    const double b0 = k[0], b1 = k[1], b2 = k[2], a1 = k[3], a2 = k[4];
    double lx1 = m[0], lx2 = m[1], rx1 = m[2], rx2 = m[3], ly1 = m[4], ly2 = m[5], ry1 = m[6], ry2 = m[7];
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const double l = feedBack (feedForward (b0, b1, b2, lx1, lx2, static_cast<double> (left[i])), a1, a2, ly1, ly2);
        const double r = feedBack (feedForward (b0, b1, b2, rx1, rx2, static_cast<double> (right[i])), a1, a2, ry1, ry2);
        if constexpr (written)
        {
            outLeft[i] = static_cast<float> (l);
            if (outRight != nullptr)
                outRight[i] = static_cast<float> (r);
        }
        else
        {
            outLeft[i] += static_cast<float> (l);
            outRight[i] += static_cast<float> (r);
        }
    }
    m = { lx1, lx2, rx1, rx2, ly1, ly2, ry1, ry2 };
}

inline void addInto (float* __restrict to, const float* __restrict from, std::uint64_t count) noexcept
{
    for (std::uint64_t i = 0; i < count; ++i)
        to[i] += from[i];
}
