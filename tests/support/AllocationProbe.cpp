#include "support/AllocationProbe.h"

#include <cstdlib>
#include <new>

namespace
{
    thread_local bool counting = false;
    thread_local long counted = 0;
    thread_local bool failing = false;
    thread_local long allowance = 0;

    void* allocate (std::size_t size)
    {
        if (counting)
            ++counted;
        if (failing && allowance-- <= 0)
            throw std::bad_alloc();
        if (void* memory = std::malloc (size == 0 ? 1 : size))
            return memory;
        throw std::bad_alloc();
    }
}

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void operator delete (void* memory) noexcept { std::free (memory); }
void operator delete[] (void* memory) noexcept { std::free (memory); }
void operator delete (void* memory, std::size_t) noexcept { std::free (memory); }
void operator delete[] (void* memory, std::size_t) noexcept { std::free (memory); }

// The nothrow forms too (std::stable_sort's buffer takes one): every form
// allocates and frees through the same malloc and free.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void operator delete (void* memory, const std::nothrow_t&) noexcept { std::free (memory); }
void operator delete[] (void* memory, const std::nothrow_t&) noexcept { std::free (memory); }

namespace AllocationProbe
{

Counting::Counting() noexcept
{
    counted = 0;
    counting = true;
}

Counting::~Counting() { counting = false; }

long Counting::count() const noexcept { return counted; }

Failing::Failing (long allowed) noexcept
{
    allowance = allowed;
    failing = true;
}

Failing::~Failing() { failing = false; }

} // namespace AllocationProbe
