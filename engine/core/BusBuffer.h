#pragma once

#include <cstdint>
#include <vector>

namespace SamplerEngine
{

/** One entry of the per-block output-bus table: the bus takes voices only
    while active, with exactly two channel write pointers (left, right), already
    cleared for numSamples samples. The processor keeps the table between blocks
    and refills it in place, so building it never allocates. */
struct BusBuffer
{
    bool active = false;
    std::int64_t numSamples = -1;
    std::vector<float*> channels;

    void deactivate() noexcept
    {
        active = false;
        numSamples = -1;
        channels.clear();
    }
};

using BusTable = std::vector<BusBuffer>;

} // namespace SamplerEngine
