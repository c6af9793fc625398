#pragma once

#include <atomic>

namespace SamplerEngine
{

/** Whether the engine's AVX2 paths run: the processor has AVX2 and the
    baseline paths are not forced. Each wide path gives bit for bit what its
    baseline x86-64 counterpart gives (compiled for AVX2 without FMA, the same
    operations in the same order), so the choice changes speed only. RT, CT. */
class Avx2Dispatch
{
public:
    static bool enabled() noexcept { return processorHasAvx2 && ! baselineForced.load (std::memory_order_relaxed); }
    /** For tests and benchmarks: true runs the baseline paths even where AVX2 exists. */
    static void forceBaseline (bool baseline) noexcept { baselineForced.store (baseline, std::memory_order_relaxed); }

private:
    static const bool processorHasAvx2;
    static std::atomic<bool> baselineForced;
};

} // namespace SamplerEngine
