#include "engine/core/EngineLock.h"

#include "engine/core/RenderWorkers.h"

#include <thread>

namespace SamplerEngine
{

EngineLock::EditScope::EditScope (EngineLock* l) : lock (l)
{
    if (lock != nullptr)
    {
        lock->editMutex.lock();
        lock->renderMutex.lock();
        // A worker the audio thread stopped waiting for finishes its one task
        // first (bounded by its own run once scheduled; only this thread waits).
        if (const auto* workers = lock->renderWorkers.load (std::memory_order_relaxed))
            while (! workers->isIdle())
                std::this_thread::yield();
    }
}

EngineLock::EditScope::~EditScope()
{
    if (lock != nullptr)
    {
        lock->renderMutex.unlock();
        lock->editMutex.unlock();
    }
}

EngineLock::ReadScope::ReadScope (EngineLock* l) : lock (l)
{
    if (lock != nullptr)
        lock->editMutex.lock();
}

EngineLock::ReadScope::~ReadScope()
{
    if (lock != nullptr)
        lock->editMutex.unlock();
}

} // namespace SamplerEngine
