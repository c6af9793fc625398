#include "importers/sf2/Sf2VolumeEnvelope.h"

#include "importers/sf2/Sf2Zone.h"

#include <algorithm>
#include <cmath>

namespace Importers
{

namespace
{
    using G = Sf2Generator;

    /** Full scale to silence in the bank's decay and release: 1000 cB (100 dB). */
    constexpr double fullFallDecibels = 100.0;
    /** The engine's longest segment per full scale (10 × 1²). */
    constexpr double longestSegment = 10.0;
    /** Below this a segment is a click either way: nothing to approximate. */
    constexpr double audibleSeconds = 0.002;
}

double Sf2VolumeEnvelope::secondsOf (double timecents) noexcept
{
    return std::pow (2.0, std::clamp (timecents, -12000.0, 8000.0) / 1200.0);
}

double Sf2VolumeEnvelope::knobFor (double seconds, bool& cut) noexcept
{
    if (seconds > longestSegment)
    {
        cut = true;
        return 1.0;
    }
    return std::sqrt (std::max (seconds, 0.0) / longestSegment);
}

Sf2VolumeEnvelope Sf2VolumeEnvelope::of (const Sf2Zone& zone, std::int32_t key)
{
    Sf2VolumeEnvelope e;

    const double delay = secondsOf (zone.get (G::delayVolEnv));
    e.delayDropped = delay > audibleSeconds;

    e.attack = knobFor (secondsOf (zone.get (G::attackVolEnv)), e.timeCut);

    // The hold and decay stretch or shrink with the key, per key from 60.
    const double keyOffset = 60.0 - std::clamp (key, 0, 127);
    e.keyScaled = zone.get (G::keynumToVolEnvHold) != 0 || zone.get (G::keynumToVolEnvDecay) != 0;
    const double hold = secondsOf (zone.get (G::holdVolEnv) + zone.get (G::keynumToVolEnvHold) * keyOffset);
    const double decay = secondsOf (zone.get (G::decayVolEnv) + zone.get (G::keynumToVolEnvDecay) * keyOffset);

    const double sustainCentibels = std::clamp (static_cast<double> (zone.get (G::sustainVolEnv)), 0.0, fullFallDecibels * 10.0);
    const double s = sustainCentibels >= fullFallDecibels * 10.0 ? 0.0 : std::pow (10.0, -sustainCentibels / 200.0);
    e.sustain = s;

    if (s < 1.0)
    {
        // The bank's fall: a(t) = e^(-k t) until it reaches s at time td.
        const double k = fullFallDecibels * std::log (10.0) / (20.0 * decay);
        const double td = decay * sustainCentibels / (fullFallDecibels * 10.0);
        const double decayEnergy = std::max ((1.0 - s * s) / (2.0 * k) - s * s * td, 0.0);
        const double holdEnergy = hold > audibleSeconds ? hold * (1.0 - s * s) : 0.0;
        // A straight line from 1 to s lasting L holds L (1 - s)(1 + 2s) / 3 above s.
        const double length = 3.0 * (decayEnergy + holdEnergy) / ((1.0 - s) * (1.0 + 2.0 * s));
        e.decay = knobFor (length / (1.0 - s), e.timeCut);
        e.decayApproximated = td > audibleSeconds;
        e.holdFolded = holdEnergy > 0.0;
    }
    // At a full sustain level a hold changes nothing: the level stays at the peak either way.

    // From full scale: e^(-k t) holds 1 / (2k); a straight line lasting T holds T / 3.
    const double release = secondsOf (zone.get (G::releaseVolEnv));
    const double kRelease = fullFallDecibels * std::log (10.0) / (20.0 * release);
    e.release = knobFor (3.0 / (2.0 * kRelease), e.timeCut);
    e.releaseApproximated = release > audibleSeconds;
    return e;
}

} // namespace Importers
