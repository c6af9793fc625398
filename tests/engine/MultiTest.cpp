#include "engine/model/Multi.h"
#include "engine/model/Part.h"

#include <gtest/gtest.h>

using namespace SamplerEngine;

namespace
{
    BusTable makeBusTable (std::vector<float>& left, std::vector<float>& right, std::size_t numSamples)
    {
        BusTable table (8);
        left.assign (numSamples, 0.0f);
        right.assign (numSamples, 0.0f);
        table[0].active = true;
        table[0].numSamples = static_cast<std::int64_t> (numSamples);
        table[0].channels = { left.data(), right.data() };
        return table;
    }
}

TEST (Multi, NewMultiHasSixteenEmptyLinkedParts)
{
    Multi multi;
    ASSERT_EQ (multi.getNumParts(), 16u);
    for (std::size_t i = 0; i < 16; ++i)
    {
        auto* part = multi.getPart (i);
        ASSERT_NE (part, nullptr);
        EXPECT_EQ (part->getIndex(), i);
        EXPECT_EQ (part->getMulti(), &multi);
        EXPECT_EQ (part->getPitchBend(), 0.0);
        EXPECT_TRUE (part->getControllers().empty());
        EXPECT_TRUE (part->getZones().empty());
        EXPECT_EQ (part->getNumVoices(), 0u);
    }
    EXPECT_EQ (multi.getPart (16), nullptr);
    EXPECT_EQ (multi.getOwner(), nullptr);
    EXPECT_EQ (multi.getEngineLock(), nullptr);
}

TEST (Multi, SetPartReindexesLinksAndReplaces)
{
    Multi multi;
    auto part = std::make_unique<Part> (3, nullptr);
    part->setPitchBend (0.5);
    auto* raw = part.get();

    EXPECT_EQ (multi.setPart (9, std::move (part)), nullptr);
    EXPECT_EQ (multi.getPart (9), raw);
    EXPECT_EQ (raw->getIndex(), 9u);
    EXPECT_EQ (raw->getMulti(), &multi);
    EXPECT_EQ (raw->getPitchBend(), 0.5);

    // Beyond the sixteen slots nothing is stored and the part stays with the caller.
    auto outside = std::make_unique<Part> (0, nullptr);
    auto* outsideRaw = outside.get();
    auto returned = multi.setPart (16, std::move (outside));
    EXPECT_EQ (returned.get(), outsideRaw);
    EXPECT_EQ (returned->getMulti(), nullptr);
}

TEST (Multi, ForwardingReachesThePartOfTheIndexOnly)
{
    Multi multi;
    multi.setPitchBend (2, -1.0);
    multi.setController (2, 1, 1.0);
    multi.setController (2, 7, 0.25);
    // Out-of-range indexes are ignored.
    multi.setPitchBend (16, 1.0);
    multi.setController (99, 1, 1.0);
    multi.noteOn (17, 60, 100);
    multi.noteOff (17, 60);

    EXPECT_EQ (multi.getPart (2)->getPitchBend(), -1.0);
    EXPECT_EQ (multi.getPart (2)->getModWheel(), 1.0);
    const std::map<std::int32_t, double> expected { { 1, 1.0 }, { 7, 0.25 } };
    EXPECT_EQ (multi.getPart (2)->getControllers(), expected);
    for (std::size_t i = 0; i < 16; ++i)
        if (i != 2)
        {
            EXPECT_EQ (multi.getPart (i)->getPitchBend(), 0.0) << i;
            EXPECT_EQ (multi.getPart (i)->getModWheel(), 0.0) << i;
        }
}

TEST (Part, ControllersAndModWheel)
{
    Part part (0, nullptr);
    EXPECT_EQ (part.getModWheel(), 0.0);   // never received

    part.setController (1, 64 / 127.0);
    EXPECT_DOUBLE_EQ (part.getModWheel(), 0.5039370078740157);

    part.setController (1, 0.0);   // overwritten, still present
    double value = -1.0;
    EXPECT_TRUE (part.getController (1, value));
    EXPECT_EQ (value, 0.0);

    // Numbers outside the MIDI range are stored too.
    part.setController (-4, 0.75);
    part.setController (300, 0.5);
    EXPECT_TRUE (part.getController (300, value));
    EXPECT_EQ (value, 0.5);
    EXPECT_EQ (part.getControllers().size(), 3u);
    EXPECT_FALSE (part.getController (2, value));
}

TEST (Multi, RenderWithoutVoicesIsSilentAndReportsNothing)
{
    Multi multi;
    std::vector<float> left, right;
    auto table = makeBusTable (left, right, 256);
    multi.noteOn (0, 60, 100);   // no zones: nothing starts
    EXPECT_FALSE (multi.render (table, 48000.0, 120.0));
    for (std::size_t i = 0; i < 256; ++i)
        ASSERT_TRUE (left[i] == 0.0f && right[i] == 0.0f);
    EXPECT_EQ (multi.getPart (0)->getNumVoices(), 0u);
}
