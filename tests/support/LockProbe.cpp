#include "support/LockProbe.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cstdlib>

namespace
{
    thread_local bool counting = false;
    thread_local long blocking = 0;
    thread_local long tries = 0;

    using LockFunction = int (*) (pthread_mutex_t*);

    // Found on first use: the definition that follows this one in the search
    // order (a sanitizer's wrapper or the C library's). dlsym takes only the
    // loader's own lock, never these functions.
    LockFunction next (std::atomic<LockFunction>& cache, const char* name) noexcept
    {
        auto found = cache.load (std::memory_order_acquire);
        if (found == nullptr)
        {
            found = reinterpret_cast<LockFunction> (dlsym (RTLD_NEXT, name));
            if (found == nullptr)
                std::abort();
            cache.store (found, std::memory_order_release);
        }
        return found;
    }

    std::atomic<LockFunction> nextLock { nullptr };
    std::atomic<LockFunction> nextTryLock { nullptr };
}

extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex) noexcept
{
    if (counting)
        ++blocking;
    return next (nextLock, "pthread_mutex_lock") (mutex);
}

extern "C" int pthread_mutex_trylock (pthread_mutex_t* mutex) noexcept
{
    if (counting)
        ++tries;
    return next (nextTryLock, "pthread_mutex_trylock") (mutex);
}

namespace LockProbe
{

Counting::Counting() noexcept
{
    blocking = 0;
    tries = 0;
    counting = true;
}

Counting::~Counting() { counting = false; }

long Counting::blockingLocks() const noexcept { return blocking; }

long Counting::tryLocks() const noexcept { return tries; }

} // namespace LockProbe
