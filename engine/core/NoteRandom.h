#pragma once

#include <cstdint>

namespace SamplerEngine
{

/** The instrument's own random numbers for choosing among zones (random
    layers): a 64-bit xorshift with a multiplied output (xorshift64*), seeded
    with a fixed value so that a render is the same on every run.

    It is separate from the C library's generator (CRandom.h), which the
    Random LFO and the voices' random values draw from: choosing zones never
    changes the order of those draws. Plain state, touched only on the audio
    thread (or on any thread for a part nobody plays). */
class NoteRandom
{
public:
    explicit NoteRandom (std::uint64_t seed = 0) noexcept { reseed (seed); }

    /** Starts the sequence again from the seed. Any seed gives a full-period
        state (it is scrambled first, and 0 is never the state). */
    void reseed (std::uint64_t seed) noexcept
    {
        // One round of a 64-bit finaliser spreads neighbouring seeds apart.
        std::uint64_t z = seed + 0x9e3779b97f4a7c15ull;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        z ^= z >> 31;
        state = z != 0 ? z : 0x2545f4914f6cdd1dull;
    }

    std::uint64_t next() noexcept
    {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 0x2545f4914f6cdd1dull;
    }

    /** A value in [0, 1): the top 24 bits, so every value is exact in a float. */
    float nextUnit() noexcept
    {
        return static_cast<float> (next() >> 40) * 0x1p-24f;
    }

private:
    std::uint64_t state = 1;
};

} // namespace SamplerEngine
