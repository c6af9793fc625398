/*
 * Queues engine events up to a fixed capacity and later plays them into a Multi. firstPending
 * splits the list: entries before it have been applied, and those from it onwards are waiting.
 * applyDue() and nextOffset() let a caller work through the list by offset, while applyTo() and
 * moveTo() take all that is left and clear the storage. Events that do not fit are folded into
 * per-part overflow tables, which hold a final state instead of a sequence and are drained after
 * the list.
 */
#include "engine/EventBuffer.h"

#include "engine/Multi.h"

namespace SamplerEngine
{

EventBuffer::EventBuffer (std::size_t maxEvents) : capacity (maxEvents)
{
    events.reserve (capacity);
}

void EventBuffer::push (const EngineEvent& event) noexcept
{
    // Entries already applied by applyDue() still count here, as their places are freed only when
    // applyTo() or moveTo() clears the list.
    if (events.size() < capacity)
    {
        events.push_back (event);
        return;
    }

    overflowed = true;
    // The masks keep the table indexes within 0 to 15 and 0 to 127; a part of 17 would land on
    // part 1.
    const auto part = static_cast<std::size_t> (event.part & 15);
    const auto number = static_cast<std::size_t> (event.number & 127);
    switch (event.type)
    {
        case EngineEvent::Type::NoteOff:
            overflowNoteOffs[part].set (number);
            break;
        case EngineEvent::Type::PitchBend:
            overflowBendSet[part] = true;
            // A later bend overwrites an earlier one: 0.2 followed by 0.5 leaves only 0.5 to
            // apply.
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

void EventBuffer::apply (Multi& multi, const EngineEvent& event)
{
    switch (event.type)
    {
        case EngineEvent::Type::NoteOn:     multi.noteOn (event.part, event.number, event.velocity); break;
        case EngineEvent::Type::NoteOff:    multi.noteOff (event.part, event.number); break;
        case EngineEvent::Type::PitchBend:  multi.setPitchBend (event.part, event.value); break;
        case EngineEvent::Type::Controller: multi.setController (event.part, event.number, event.value); break;
    }
}

void EventBuffer::applyDue (Multi& multi, std::uint32_t offset)
{
    // Offsets are not sorted. With 10, 40 and 20 waiting and a limit of 30, only the first is
    // applied, because 40 holds back the 20 behind it and arrival order is kept.
    while (firstPending < events.size() && events[firstPending].offset <= offset)
        apply (multi, events[firstPending++]);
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
    // Entries already applied are changed too, which has no effect because firstPending is past
    // them.
    for (auto& event : events)
        event.offset = 0;
}

void EventBuffer::applyTo (Multi& multi)
{
    // Each event leaves the buffer as it is applied, so one that throws (a
    // voice that cannot be allocated) is never applied again by a later block,
    // and neither is any before it.
    while (firstPending < events.size())
        apply (multi, events[firstPending++]);
    // The index and the list must be reset together, or isEmpty() would compare a stale index with
    // the new size.
    firstPending = 0;
    events.clear();

    if (! overflowed)
        return;

    // Order of arrival is not known within the overflow. Each part gets its bend first, then for
    // each number the controller value before the note-off.
    for (std::size_t part = 0; part < partCount; ++part)
    {
        if (overflowBendSet[part])
            multi.setPitchBend (part, overflowBend[part]);
        for (std::size_t number = 0; number < noteCount; ++number)
        {
            if (overflowControllerSet[part].test (number))
                multi.setController (part, static_cast<std::int32_t> (number), overflowControllers[part][number]);
            if (overflowNoteOffs[part].test (number))
                multi.noteOff (part, static_cast<std::int32_t> (number));
        }
        overflowNoteOffs[part].reset();
        overflowControllerSet[part].reset();
        // The old bend and controller values stay in their arrays but are ignored until a new
        // overflow sets their flags again.
        overflowBendSet[part] = false;
    }
    overflowed = false;
}

void EventBuffer::moveTo (EventBuffer& other) noexcept
{
    // Going through push() applies the other buffer's own capacity rule, so whatever does not fit
    // there ends up in its overflow tables.
    for (; firstPending < events.size(); ++firstPending)
        other.push (events[firstPending]);
    firstPending = 0;
    events.clear();

    if (! overflowed)
        return;

    for (std::size_t part = 0; part < partCount; ++part)
    {
        const auto partByte = static_cast<std::uint8_t> (part);
        // Overflow entries are turned back into events, which take ordinary places in the other
        // buffer if it has room.
        if (overflowBendSet[part])
            other.push ({ EngineEvent::Type::PitchBend, partByte, 0, 0, overflowBend[part] });
        for (std::size_t number = 0; number < noteCount; ++number)
        {
            const auto n = static_cast<std::int32_t> (number);
            if (overflowControllerSet[part].test (number))
                other.push ({ EngineEvent::Type::Controller, partByte, n, 0, overflowControllers[part][number] });
            if (overflowNoteOffs[part].test (number))
                other.push ({ EngineEvent::Type::NoteOff, partByte, n, 0, 0.0 });
        }
        overflowNoteOffs[part].reset();
        overflowControllerSet[part].reset();
        overflowBendSet[part] = false;
    }
    overflowed = false;
}

} // namespace SamplerEngine
