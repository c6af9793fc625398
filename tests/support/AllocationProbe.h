#pragma once

#include <cstddef>

/** Every allocation of a test binary that links this passes through one
    replaced operator new, which counts allocations while a Counting scope
    lives and fails them (std::bad_alloc) once a Failing scope's allowance is
    spent. Both apply to the thread that made them only. */
namespace AllocationProbe
{

class Counting
{
public:
    Counting() noexcept;
    ~Counting();
    Counting (const Counting&) = delete;
    Counting& operator= (const Counting&) = delete;

    /** Allocations made on this thread since the scope began. */
    long count() const noexcept;
};

class Failing
{
public:
    /** The first `allowed` allocations on this thread succeed, every later one fails. */
    explicit Failing (long allowed) noexcept;
    ~Failing();
    Failing (const Failing&) = delete;
    Failing& operator= (const Failing&) = delete;
};

} // namespace AllocationProbe
