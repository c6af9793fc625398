#pragma once

#include <atomic>

// Whether this target has the engine's AVX2 paths at all: x86-64 only. On any
// other processor the engine is built with its baseline paths alone, and the
// files that hold AVX2 code leave it out (and <immintrin.h> with it).
#if defined (__x86_64__)
 #define ZEN_AVX2_PATHS 1
#else
 #define ZEN_AVX2_PATHS 0
#endif

namespace SamplerEngine
{

/** Whether the engine's AVX2 paths run: the processor has AVX2 and the
    baseline paths are not forced (BaselineScope). Each wide path gives bit for
    bit what its baseline x86-64 counterpart gives (compiled for AVX2 without
    FMA, the same operations in the same order), so the choice changes speed
    only. Never true where the target has no AVX2 paths. RT, CT. */
class Avx2Dispatch
{
public:
    static bool enabled() noexcept { return processorHasAvx2 && ! baselineForced.load (std::memory_order_relaxed); }

private:
    friend class BaselineScope;

   #if ZEN_AVX2_PATHS
    static const bool processorHasAvx2;
   #else
    static constexpr bool processorHasAvx2 = false;
   #endif
    static std::atomic<bool> baselineForced;
};

} // namespace SamplerEngine
