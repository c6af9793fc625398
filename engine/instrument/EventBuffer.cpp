#include "engine/instrument/EventBuffer.h"

namespace SamplerEngine
{

EventBuffer::EventBuffer (std::size_t maxEvents) : capacity (maxEvents)
{
    events.reserve (capacity);
}

void EventBuffer::push (const EngineEvent& event) noexcept
{
    if (events.size() < capacity)
    {
        events.push_back (event);
        return;
    }

    overflowed = true;
    const auto part = static_cast<std::size_t> (event.part & (partCount - 1));
    const auto number = static_cast<std::size_t> (event.number & (noteCount - 1));
    switch (event.type)
    {
        case EngineEvent::Type::NoteOff:
            overflowNoteOffs[part].set (number);
            break;
        case EngineEvent::Type::PitchBend:
            overflowBendSet[part] = true;
            overflowBend[part] = event.value;
            break;
        case EngineEvent::Type::Controller:
            overflowControllerSet[part].set (number);
            overflowControllers[part][number] = event.value;
            break;
        case EngineEvent::Type::NoteOn:
            break;   // beyond capacity: dropped (its note-off is still kept)
    }
}

bool EventBuffer::nextOffset (std::uint32_t& offset) const noexcept
{
    if (firstPending == events.size())
        return false;
    offset = events[firstPending].offset;
    return true;
}

void EventBuffer::makeDueAtStart() noexcept
{
    for (auto& event : events)
        event.offset = 0;
}

void EventBuffer::moveTo (EventBuffer& other) noexcept
{
    takeAll ([&other] (const EngineEvent& event) noexcept { other.push (event); });
}

} // namespace SamplerEngine
