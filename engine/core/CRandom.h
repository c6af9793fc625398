#pragma once

#include <cstdlib>

namespace SamplerEngine
{

/** The largest value nextRandom() gives. */
inline constexpr int randomMaximum = 32767;

/** The next value of the C library's generator (never seeded), reduced to
    0 … randomMaximum. The engine's random laws divide by 32767; C libraries
    whose rand() spans more than 15 bits (glibc: 31) would otherwise produce
    values far outside -1 … +1. Where RAND_MAX is 32767 this is rand() itself. */
inline int nextRandom() noexcept
{
    return std::rand() & randomMaximum;
}

} // namespace SamplerEngine
