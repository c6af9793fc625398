#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace SamplerEngine
{

class FilterState;

/** RT: runs the filters of a few voices side by side over one block and adds
    what comes out straight into the output buffers (or writes it over them:
    Outputs::Written), so that no separate mixing pass reads the filtered
    samples back. This is the one place the
    filter runs: a single voice (Voice::finishBlock, the per-sample reference
    render) runs through it as a group of one (addOne). To change the filter,
    change its design in FilterState::coefficientsFor
    (engine/shaping/FilterState.cpp) and its recursion in FilterMixKernel.inl
    (feedForward, feedBack), which every path here runs.

    Each filtered channel is a lane; four lanes share one vector of doubles.
    A voice whose two channels carry the same samples (a mono wave at centre
    pan) and whose filter memory is the same on both takes one lane whose
    output goes to both buffers: the two channels would compute the same
    numbers, so computing them once and writing them twice changes no bit.

    Every lane does, sample by sample, exactly the arithmetic of the plain
    recursion  y = ((((b0 x + b1 x1) + b2 x2) - a1 y1) - a2 y2),
    in that order and in double precision, and the outputs are added into
    each buffer in the order the filters were added. So the buffers end up
    bit for bit as that recursion run filter by filter, followed by a plain
    mix, would leave them (the tests hold a scalar form to check it). On a
    processor with AVX2 the lanes run in 256-bit registers (a path compiled
    for AVX2 without FMA, so nothing is contracted into fused multiply-adds);
    elsewhere the same vector code runs in baseline x86-64 registers. */
class FilterMix
{
public:
    /** Lanes run together; a voice takes one or two. */
    static constexpr std::size_t maxLanes = 8;

    /** What becomes of the outputs' old contents: the filtered samples are
        added into them, or written over them (Written: every queued filter
        has output buffers of its own, which it fills whole; a voice rendered
        apart, ParallelRender). */
    enum class Outputs
    {
        Added,
        Written
    };

    FilterMix (std::uint32_t count, double sampleRate, Outputs outputs = Outputs::Added) noexcept;
    ~FilterMix() = default;
    FilterMix (const FilterMix&) = delete;
    FilterMix& operator= (const FilterMix&) = delete;

    /** Queues the filter over count samples of left and right (which may be
        the same buffer), its output added into (or written over) outLeft and
        outRight. No input may overlap an output. Written: no two filters'
        outputs overlap, and outRight may be null where the filter runs the
        two sides as one (left and right the same buffer, the same memory on
        both): only outLeft is written. Runs the queue first when full. */
    void add (FilterState& filter, const float* left, const float* right, float* outLeft, float* outRight) noexcept;
    /** Runs the queued filters and empties the queue. */
    void flush() noexcept;

    /** A group of one, run at once and in plain doubles (one voice would fill
        a vector only in part): the filter over count samples of left and
        right (which may be the same buffer), added into outLeft and outRight,
        bit for bit as add and flush would. No input may overlap an output. */
    static void addOne (FilterState& filter, const float* left, const float* right, float* outLeft, float* outRight,
                        std::uint32_t count, double sampleRate) noexcept;
    /** addOne with its output written over outLeft and outRight (outRight
        null: not written, as with add). */
    static void writeOne (FilterState& filter, const float* left, const float* right, float* outLeft, float* outRight,
                          std::uint32_t count, double sampleRate) noexcept;

    /** RT: to[i] += from[i] for every i below count, on the path flush takes
        (the same sums on either). The buffers must not overlap. */
    static void addInto (float* to, const float* from, std::uint64_t count) noexcept;

    /** Whether the AVX2 path runs (the processor has it and it is not switched off). */
    static bool usesWidePath() noexcept;

    struct Lane
    {
        const float* input;
        std::array<float*, 2> outputs;
        std::size_t numOutputs;
        std::array<double, 5> k;           // b0, b1, b2, a1, a2
        std::array<double, 4> state;       // x1, x2, y1, y2
        std::array<double, 8>* memory;     // the filter state's, written back after the block
        std::size_t channel;               // 0 left, 1 right; a shared lane writes both
        bool shared;
    };

    /** Where a group's outputs go: onto one bus (every lane adding into the
        same two buffers, which do not overlap) as shared lanes, onto it as
        pairs (a filter's left lane, then its right), or anywhere (General).
        SharedOnce is SharedBoth while the bus's two sides hold the same
        bits: the sums are made once and stored on both. Apart (Outputs::
        Written): each lane's outputs are its own and are written, straight
        from the vectors. */
    enum class Routing
    {
        General,
        SharedOnce,
        SharedBoth,
        Pairs,
        Apart
    };

private:
    void addLane (FilterState& filter, const std::array<double, 5>& k, const float* input, std::size_t channel,
                  bool shared, float* first, float* second) noexcept;
    /** The routing of the queued lanes. */
    Routing routing() const noexcept;

    std::array<Lane, maxLanes> lanes;   // the first numLanes in use (flush fills a vector's rest)
    std::size_t numLanes = 0;
    std::uint32_t count;
    double sampleRate;
    Outputs outputs;
};

} // namespace SamplerEngine
