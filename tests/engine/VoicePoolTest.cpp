#include "engine/model/Part.h"
#include "engine/voice/Voice.h"
#include "engine/voice/VoicePool.h"
#include "support/AllocationProbe.h"

#include <gtest/gtest.h>

#include <set>

using namespace SamplerEngine;

TEST (VoicePool, ABatchMadeAheadJoinsThePoolWithoutAllocating)
{
    VoicePool pool;
    pool.reserve (4, 256);
    auto batch = pool.makeBatch (1000);
    ASSERT_EQ (batch.size(), 1000u);
    EXPECT_EQ (pool.getNumVoices(), 4u);   // made, not yet in the pool

    Part part (0, nullptr);
    auto room = Part::makeVoiceRoom (1004);
    {
        // What the engine does under its render lock: splices and swaps only.
        const AllocationProbe::Counting counting;
        pool.adopt (std::move (batch));
        part.takeVoiceRoom (room);
        EXPECT_EQ (counting.count(), 0);
    }
    EXPECT_EQ (pool.getNumVoices(), 1004u);
    EXPECT_EQ (pool.getNumIdle(), 1004u);

    // Every voice comes out once, and going back never allocates.
    std::vector<Voice*> taken;
    taken.reserve (1004);
    {
        const AllocationProbe::Counting counting;
        for (int i = 0; i < 1004; ++i)
            taken.push_back (pool.acquire());
        for (auto* voice : taken)
            pool.release (voice);
        EXPECT_EQ (counting.count(), 0);
    }
    EXPECT_EQ (std::set<Voice*> (taken.begin(), taken.end()).size(), 1004u);
    EXPECT_EQ (pool.getNumIdle(), 1004u);

    // A dry pool still gives a voice (made on the spot) that stays in the pool.
    for (int i = 0; i < 1004; ++i)
        pool.acquire();
    EXPECT_NE (pool.acquire(), nullptr);
    EXPECT_EQ (pool.getNumVoices(), 1005u);
}
