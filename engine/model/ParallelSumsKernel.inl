// The relay's sums, included twice by ParallelRender.cpp: once compiled for
// baseline x86-64 (Vector: four floats) and once for AVX2 (eight), from the
// same source. It expects Vector to be declared, and
// includes nothing itself.
//
// Sixteen samples of both channels are held in registers while a run of
// sources for the same bus is added into them, in the sources' order; a
// source is a voice's output (left and right: offsets from `from`, the same
// one for a voice whose two sides came out alike) and its bus. A float
// addition gives the same bits in any register width, so both paths make
// the single thread's sums.

constexpr std::size_t lanes = sizeof (Vector) / sizeof (float);
constexpr std::size_t perChannel = 16 / lanes;
struct Sixteen
{
    Vector v[perChannel];
};
[[gnu::always_inline]] inline Sixteen load (const float* from) noexcept
{
    Sixteen x;
    for (std::size_t i = 0; i < perChannel; ++i)
        __builtin_memcpy (&x.v[i], from + i * lanes, sizeof (Vector));
    return x;
}
[[gnu::always_inline]] inline void store (float* to, const Sixteen& x) noexcept
{
    for (std::size_t i = 0; i < perChannel; ++i)
        __builtin_memcpy (to + i * lanes, &x.v[i], sizeof (Vector));
}
[[gnu::always_inline]] inline void add (Sixteen& to, const Sixteen& from) noexcept
{
    for (std::size_t i = 0; i < perChannel; ++i)
        to.v[i] += from.v[i];
}
/* The sources a few ahead of the one being added are asked for: their
   outputs lie a block apart, too far apart for the processor to guess. */
constexpr std::size_t prefetchAhead = 16;

template <typename Source>
inline void addSources (const Source* __restrict sources, std::size_t count, const float* __restrict from,
                        float* const* lefts, float* const* rights, std::size_t samples) noexcept
{
    std::size_t sub = 0;
    for (; sub + 16 <= samples; sub += 16)
    {
        for (std::size_t k = 0; k < count;)
        {
            const auto bus = sources[k].bus;
            float* left = lefts[bus] + sub;
            float* right = rights[bus] + sub;
            auto sumLeft = load (left);
            auto sumRight = load (right);
            for (; k < count && sources[k].bus == bus; ++k)
            {
                if (k + prefetchAhead < count)
                {
                    __builtin_prefetch (from + sources[k + prefetchAhead].left + sub);
                    __builtin_prefetch (from + sources[k + prefetchAhead].right + sub);
                }
                add (sumLeft, load (from + sources[k].left + sub));
                add (sumRight, load (from + sources[k].right + sub));
            }
            store (left, sumLeft);
            store (right, sumRight);
        }
    }
    if (sub == samples)
        return;
    for (std::size_t k = 0; k < count; ++k)
    {
        float* left = lefts[sources[k].bus];
        float* right = rights[sources[k].bus];
        for (auto i = sub; i < samples; ++i)
        {
            left[i] += from[sources[k].left + i];
            right[i] += from[sources[k].right + i];
        }
    }
}
