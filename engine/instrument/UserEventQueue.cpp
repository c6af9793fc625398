#include "engine/instrument/UserEventQueue.h"

namespace SamplerEngine
{

void UserEventQueue::push (const EngineEvent& event)
{
    const std::lock_guard<std::mutex> guard (mutex);
    buffer.push (event);
}

void UserEventQueue::drainInto (EventBuffer& audioBuffer) noexcept
{
    std::unique_lock<std::mutex> guard (mutex, std::try_to_lock);
    if (guard.owns_lock())
        buffer.moveTo (audioBuffer);
}

} // namespace SamplerEngine
