#pragma once

#include "engine/EngineConstants.h"
#include "engine/EngineEvent.h"

#include <array>
#include <bitset>
#include <cstddef>
#include <vector>


namespace SamplerEngine
{

class Multi;

/** Events waiting for a block that holds the engine, in arrival order.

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

    /** Applies everything in arrival order (the overflow last, being newest) and empties the buffer. */
    void applyTo (Multi& multi);
    /** Applies, in arrival order, the waiting events from the front whose
        offset is at most the given one; stops at the first that is later. */
    void applyDue (Multi& multi, std::uint32_t offset);
    /** The offset of the first waiting event; false when none waits (the overflow has no offset). */
    bool nextOffset (std::uint32_t& offset) const noexcept;
    /** Every waiting event takes effect at the start of the next block (its own block was not rendered). */
    void makeDueAtStart() noexcept;
    /** Moves everything into another buffer, in order. */
    void moveTo (EventBuffer& other) noexcept;

private:
    static void apply (Multi& multi, const EngineEvent& event);

    std::vector<EngineEvent> events;
    std::size_t firstPending = 0;   // events before it were applied by applyDue
    std::size_t capacity;
    bool overflowed = false;
    std::array<std::bitset<noteCount>, partCount> overflowNoteOffs {};
    std::array<bool, partCount> overflowBendSet {};
    std::array<double, partCount> overflowBend {};
    std::array<std::bitset<controllerCount>, partCount> overflowControllerSet {};
    std::array<std::array<double, controllerCount>, partCount> overflowControllers {};
};

} // namespace SamplerEngine
