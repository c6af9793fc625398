#pragma once

#include "engine/core/EngineConstants.h"
#include "engine/instrument/EngineEvent.h"

#include <array>
#include <bitset>
#include <cstddef>
#include <vector>

namespace SamplerEngine
{

/** Events waiting for a block that holds the engine, in arrival order: a
    plain container that hands its events to a callback, which applies them.

    Storage is fixed when the buffer is built, so pushing never allocates. If
    the buffer is full (the engine could not be taken for a very long run of
    blocks), what matters is still kept: note-offs as a per-part bit set, and
    the latest pitch bend and controller values; only note-ons beyond the
    capacity are dropped, so no note is ever left hanging. Not thread-safe:
    UserEventQueue wraps one for the message thread's producers. */
class EventBuffer
{
public:
    static constexpr std::size_t defaultCapacity = 8192;

    /** CT: the storage for capacity events, made once. */
    explicit EventBuffer (std::size_t capacity = defaultCapacity);

    // RT, or CT under UserEventQueue's mutex, as every operation below: the
    // buffer belongs to one thread at a time.
    void push (const EngineEvent& event) noexcept;
    bool isEmpty() const noexcept { return events.size() == firstPending && ! overflowed; }

    /** Hands everything to handle (a callable taking const EngineEvent&) in
        arrival order, the overflow last (being newest, at offset 0), and
        empties the buffer. Each event leaves the buffer before it is handed
        on, so one whose handling throws is never handed on again, and neither
        is any before it. */
    template <typename Handler>
    void takeAll (Handler&& handle)
    {
        while (firstPending < events.size())
            handle (events[firstPending++]);
        firstPending = 0;
        events.clear();
        if (overflowed)
            takeOverflow (handle);
    }

    /** Hands on, in arrival order, the waiting events from the front whose
        offset is at most the given one; stops at the first that is later. */
    template <typename Handler>
    void takeDue (std::uint32_t offset, Handler&& handle)
    {
        while (firstPending < events.size() && events[firstPending].offset <= offset)
            handle (events[firstPending++]);
    }

    /** The offset of the first waiting event; false when none waits (the overflow has no offset). */
    bool nextOffset (std::uint32_t& offset) const noexcept;
    /** Every waiting event takes effect at the start of the next block (its own block was not rendered). */
    void makeDueAtStart() noexcept;
    /** Moves everything into another buffer, in order. */
    void moveTo (EventBuffer& other) noexcept;

private:
    /** The kept overflow as events, part by part: the pitch bend, then for
        each number its controller value and its note-off. */
    template <typename Handler>
    void takeOverflow (Handler& handle)
    {
        for (std::size_t part = 0; part < partCount; ++part)
        {
            const auto partByte = static_cast<std::uint8_t> (part);
            if (overflowBendSet[part])
                handle (EngineEvent { EngineEvent::Type::PitchBend, partByte, 0, 0, overflowBend[part] });
            for (std::size_t number = 0; number < noteCount; ++number)
            {
                const auto n = static_cast<std::int32_t> (number);
                if (overflowControllerSet[part].test (number))
                    handle (EngineEvent { EngineEvent::Type::Controller, partByte, n, 0, overflowControllers[part][number] });
                if (overflowNoteOffs[part].test (number))
                    handle (EngineEvent { EngineEvent::Type::NoteOff, partByte, n, 0, 0.0 });
            }
            overflowNoteOffs[part].reset();
            overflowControllerSet[part].reset();
            overflowBendSet[part] = false;
        }
        overflowed = false;
    }

    std::vector<EngineEvent> events;
    std::size_t firstPending = 0;   // events before it were handed on by takeDue
    std::size_t capacity;
    bool overflowed = false;
    std::array<std::bitset<noteCount>, partCount> overflowNoteOffs {};
    std::array<bool, partCount> overflowBendSet {};
    std::array<double, partCount> overflowBend {};
    std::array<std::bitset<controllerCount>, partCount> overflowControllerSet {};
    std::array<std::array<double, controllerCount>, partCount> overflowControllers {};
};

} // namespace SamplerEngine
