#pragma once

#include <cstdint>

namespace Importers
{

class Sf2Zone;

/** A zone's volume envelope in the engine's terms. The bank's envelope has a
    delay and a hold, rises linearly and falls linearly in decibels; the
    engine's has neither delay nor hold, and moves linearly in amplitude, one
    full scale per 10 × knob² seconds (at most 10 s).

    What is exact: the attack (linear in both) and the sustain level. What is
    approximated: the decay, from the peak to the sustain level, becomes a
    straight line with the same energy above the sustain level (hold included:
    the hold's energy at the peak is added to the decay's), and the release
    the straight line from full scale with the same energy as the bank's fall
    from full scale. The delay is dropped. Times past 10 s stop at 10 s. */
class Sf2VolumeEnvelope
{
public:
    double attack = 0.0;     // the engine's knobs, 0 … 1
    double decay = 0.0;
    double sustain = 1.0;    // a level, 0 … 1
    double release = 0.0;

    bool delayDropped = false;
    bool decayApproximated = false;
    bool holdFolded = false;
    bool releaseApproximated = false;
    bool keyScaled = false;  // keynumToVolEnvHold/Decay evaluated at one key
    bool timeCut = false;    // a segment longer than the engine's 10 s

    /** The envelope of the zone played at that key (the hold and decay follow
        the key where the bank asks for it). */
    static Sf2VolumeEnvelope of (const Sf2Zone& zone, std::int32_t key);

    /** Seconds of a time in timecents (2^(tc / 1200)); the format's floor of
        -12000 and anything below are a time of about a millisecond. */
    static double secondsOf (double timecents) noexcept;
    /** The engine's knob for a segment of that many seconds per full scale. */
    static double knobFor (double seconds, bool& cut) noexcept;
};

} // namespace Importers
