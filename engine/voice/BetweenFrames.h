#pragma once

namespace SamplerEngine
{

/** The curves of the reads between frames, written once for every width:
    Value is a float for the voice's sample-at-a-time read and eight floats in
    an AVX2 register for StretchReader's, so both evaluate one expression,
    operation for operation, and give the same bits (no product and sum is
    fused on either: see Avx2CodeBegin.inl and the ARM flags in the top
    CMakeLists.txt). The result comes back through `out` rather than as the
    return value: a function that returns an AVX2 register is not allowed
    outside AVX2 code, while one that is inlined into it, as these always
    are, may take and give registers by reference. */
class BetweenFrames
{
public:
    /** The straight line from p1 (t = 0) to p2 (t = 1) at t. */
    template <typename Value>
    [[gnu::always_inline]] static void linear (Value& out, const Value& p1, const Value& p2, const Value& t) noexcept
    {
        out = p1 + (p2 - p1) * t;
    }

    /** The Catmull-Rom curve through p0 … p3 at t between p1 and p2: it passes
        through every frame, with the slope of its two neighbours at each, so
        the read is continuous in value and slope. */
    template <typename Value>
    [[gnu::always_inline]] static void cubic (Value& out, const Value& p0, const Value& p1, const Value& p2, const Value& p3,
                                              const Value& t) noexcept
    {
        const Value c1 = 0.5f * (p2 - p0);
        const Value c2 = p0 - 2.5f * p1 + 2.0f * p2 - 0.5f * p3;
        const Value c3 = 0.5f * (p3 - p0) + 1.5f * (p1 - p2);
        out = ((c3 * t + c2) * t + c1) * t + p1;
    }
};

} // namespace SamplerEngine
