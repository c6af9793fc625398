#pragma once

#include <atomic>

namespace SamplerEngine
{

/** A setting shared between the message thread (writer) and the audio thread
    (reader). Every access is a relaxed atomic load or store, so a reader always
    sees a whole old or new value and never a torn one; no ordering between
    different settings is implied or needed.

    Unlike std::atomic it is copyable: copying a record copies each setting with
    one relaxed load, which is what the engine's settings records need. */
template <typename T>
class Relaxed
{
public:
    static_assert (std::atomic<T>::is_always_lock_free, "settings must be lock-free");

    constexpr Relaxed() noexcept : value {} {}
    constexpr Relaxed (T initial) noexcept : value (initial) {}
    Relaxed (const Relaxed& other) noexcept : value (other.load()) {}

    Relaxed& operator= (const Relaxed& other) noexcept { store (other.load()); return *this; }
    Relaxed& operator= (T newValue) noexcept { store (newValue); return *this; }

    T load() const noexcept { return value.load (std::memory_order_relaxed); }
    void store (T newValue) noexcept { value.store (newValue, std::memory_order_relaxed); }
    operator T() const noexcept { return load(); }

private:
    std::atomic<T> value;
};

} // namespace SamplerEngine
