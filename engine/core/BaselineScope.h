#pragma once

#include "engine/core/Avx2Dispatch.h"

namespace SamplerEngine
{

/** For tests and benchmarks: while one lives, every AVX2 path of the engine's
    (Avx2Dispatch) gives way to its baseline counterpart, even where the
    processor has AVX2. Going out of scope puts back whatever was set before,
    so scopes nest, and a test that fails half way (a failed ASSERT returns
    from it) leaves the switch as it found it. The switch is process-wide:
    open a scope only where nothing else renders at the same time. CT. */
class BaselineScope
{
public:
    BaselineScope() noexcept
        : previous (Avx2Dispatch::baselineForced.exchange (true, std::memory_order_relaxed))
    {
    }

    ~BaselineScope() { Avx2Dispatch::baselineForced.store (previous, std::memory_order_relaxed); }

    BaselineScope (const BaselineScope&) = delete;
    BaselineScope& operator= (const BaselineScope&) = delete;

private:
    const bool previous;
};

} // namespace SamplerEngine
