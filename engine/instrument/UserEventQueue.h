#pragma once

#include "engine/instrument/EventBuffer.h"

#include <mutex>

namespace SamplerEngine
{

/** Notes played on the message thread (the editor's keyboard) on their way to
    the audio thread. Producers lock the mutex only to append one event; the
    audio thread only try-locks it, and when the editor is appending at that
    instant it takes the events at the next block. So the audio thread never
    waits, and a note never touches the engine from the message thread. */
class UserEventQueue
{
public:
    /** CT: any thread but the audio thread. */
    void push (const EngineEvent& event);
    /** RT: moves the queued events, in order, into the audio thread's buffer. */
    void drainInto (EventBuffer& audioBuffer) noexcept;

private:
    std::mutex mutex;
    EventBuffer buffer;
};

} // namespace SamplerEngine
