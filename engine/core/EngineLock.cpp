#include "engine/core/EngineLock.h"

namespace SamplerEngine
{

EngineLock::EditScope::EditScope (EngineLock* l) : lock (l)
{
    if (lock != nullptr)
    {
        lock->editMutex.lock();
        lock->renderMutex.lock();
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
