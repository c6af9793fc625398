#include "engine/instrument/EventBuffer.h"

#include <gtest/gtest.h>

#include <vector>

using namespace SamplerEngine;

namespace
{
    EngineEvent noteOn (int note, std::uint32_t offset)
    {
        return { EngineEvent::Type::NoteOn, 0, note, 100, 0.0, offset };
    }

    std::vector<EngineEvent> takeAllFrom (EventBuffer& buffer)
    {
        std::vector<EngineEvent> taken;
        buffer.takeAll ([&taken] (const EngineEvent& event) { taken.push_back (event); });
        return taken;
    }
}

TEST (EventBuffer, HandsEventsOnInArrivalOrderAndEmpties)
{
    EventBuffer buffer (8);
    buffer.push (noteOn (60, 5));
    buffer.push (noteOn (62, 0));
    const auto taken = takeAllFrom (buffer);
    ASSERT_EQ (taken.size(), 2u);
    EXPECT_EQ (taken[0].number, 60);
    EXPECT_EQ (taken[1].number, 62);
    EXPECT_TRUE (buffer.isEmpty());
    EXPECT_TRUE (takeAllFrom (buffer).empty());
}

TEST (EventBuffer, TakeDueStopsAtTheFirstLaterEvent)
{
    EventBuffer buffer (8);
    buffer.push (noteOn (60, 0));
    buffer.push (noteOn (61, 10));
    buffer.push (noteOn (62, 4));
    std::vector<int> notes;
    buffer.takeDue (4, [&notes] (const EngineEvent& event) { notes.push_back (event.number); });
    EXPECT_EQ (notes, std::vector<int> { 60 });
    std::uint32_t next = 0;
    ASSERT_TRUE (buffer.nextOffset (next));
    EXPECT_EQ (next, 10u);
    const auto rest = takeAllFrom (buffer);
    ASSERT_EQ (rest.size(), 2u);
    EXPECT_EQ (rest[0].number, 61);
    EXPECT_EQ (rest[1].number, 62);
}

TEST (EventBuffer, OverflowKeepsNoteOffsAndLatestValuesAndComesLast)
{
    EventBuffer buffer (1);
    buffer.push (noteOn (60, 0));
    buffer.push (noteOn (61, 0));                                                 // dropped
    buffer.push ({ EngineEvent::Type::NoteOff, 2, 61, 0, 0.0, 3 });
    buffer.push ({ EngineEvent::Type::Controller, 2, 7, 0, 0.25, 0 });
    buffer.push ({ EngineEvent::Type::Controller, 2, 7, 0, 0.5, 0 });            // the latest wins
    buffer.push ({ EngineEvent::Type::PitchBend, 2, 0, 0, -0.5, 0 });
    EXPECT_FALSE (buffer.isEmpty());

    const auto taken = takeAllFrom (buffer);
    ASSERT_EQ (taken.size(), 4u);
    EXPECT_EQ (taken[0].type, EngineEvent::Type::NoteOn);
    EXPECT_EQ (taken[1].type, EngineEvent::Type::PitchBend);
    EXPECT_EQ (taken[1].value, -0.5);
    EXPECT_EQ (taken[2].type, EngineEvent::Type::Controller);
    EXPECT_EQ (taken[2].number, 7);
    EXPECT_EQ (taken[2].value, 0.5);
    EXPECT_EQ (taken[3].type, EngineEvent::Type::NoteOff);
    EXPECT_EQ (taken[3].part, 2);
    EXPECT_EQ (taken[3].number, 61);
    EXPECT_EQ (taken[3].offset, 0u);
    EXPECT_TRUE (buffer.isEmpty());
}

TEST (EventBuffer, MoveToKeepsTheOrderAndTheOverflow)
{
    EventBuffer source (1);
    source.push (noteOn (60, 0));
    source.push ({ EngineEvent::Type::NoteOff, 1, 60, 0, 0.0, 0 });
    EventBuffer target (8);
    source.moveTo (target);
    EXPECT_TRUE (source.isEmpty());
    const auto taken = takeAllFrom (target);
    ASSERT_EQ (taken.size(), 2u);
    EXPECT_EQ (taken[0].type, EngineEvent::Type::NoteOn);
    EXPECT_EQ (taken[1].type, EngineEvent::Type::NoteOff);
    EXPECT_EQ (taken[1].part, 1);
}
