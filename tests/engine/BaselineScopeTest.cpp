#include "engine/core/BaselineScope.h"

#include <gtest/gtest.h>

using namespace SamplerEngine;

namespace
{
    // What the dispatch gives with no scope open: the processor's answer on a
    // target with AVX2 paths, never the wide paths on any other.
    bool dispatchedWithoutScope()
    {
       #if ZEN_AVX2_PATHS
        return __builtin_cpu_supports ("avx2") != 0;
       #else
        return false;
       #endif
    }
}

TEST (BaselineScope, ForcesTheBaselineWhileOpenAndPutsBackWhatWasBefore)
{
    ASSERT_EQ (Avx2Dispatch::enabled(), dispatchedWithoutScope());
    {
        BaselineScope outer;
        EXPECT_FALSE (Avx2Dispatch::enabled());
        {
            // An inner scope ends with the outer one still open: still forced.
            BaselineScope inner;
            EXPECT_FALSE (Avx2Dispatch::enabled());
        }
        EXPECT_FALSE (Avx2Dispatch::enabled());
    }
    EXPECT_EQ (Avx2Dispatch::enabled(), dispatchedWithoutScope());

    // A body that leaves early (as a failed ASSERT does) closes its scope too.
    const auto leavesEarly = [] (bool early)
    {
        BaselineScope scope;
        if (early)
            return;
        ADD_FAILURE() << "not reached";
    };
    leavesEarly (true);
    EXPECT_EQ (Avx2Dispatch::enabled(), dispatchedWithoutScope());
}
