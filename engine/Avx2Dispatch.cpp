/*
 * Decides whether callers may take the AVX2 path: the processor must support it and the baseline
 * must not be forced at that moment.
 */
#include "engine/Avx2Dispatch.h"

#include <atomic>

namespace SamplerEngine
{

namespace
{
    const bool processorHasAvx2 = []
    {
        // Runs during static initialisation, so the processor data is set up before it is queried.
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") != 0;
    }();

    std::atomic<bool> baselineForced { false };
}

bool Avx2Dispatch::enabled() noexcept
{
    // Relaxed order is enough, as the flag guards no other data.
    return processorHasAvx2 && ! baselineForced.load (std::memory_order_relaxed);
}

void Avx2Dispatch::forceBaseline (bool baseline) noexcept
{
    baselineForced.store (baseline, std::memory_order_relaxed);
}

} // namespace SamplerEngine
