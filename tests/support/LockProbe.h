#pragma once

/** A test binary that links LockProbe.cpp passes every pthread_mutex_lock and
    pthread_mutex_trylock (std::mutex, juce::CriticalSection and the rest)
    through wrappers that count the calls made on a thread while a Counting
    scope lives there, then forward them to the next definition (the C
    library's, or a sanitizer's). */
namespace LockProbe
{

class Counting
{
public:
    Counting() noexcept;
    ~Counting();
    Counting (const Counting&) = delete;
    Counting& operator= (const Counting&) = delete;

    /** Blocking locks taken on this thread since the scope began. */
    long blockingLocks() const noexcept;
    /** Try-locks on this thread since the scope began (they never wait). */
    long tryLocks() const noexcept;
};

} // namespace LockProbe
