#include "engine/shaping/LfoState.h"

#include "engine/core/CRandom.h"

#include <bit>
#include <cmath>
#include <limits>
#include <numbers>

namespace SamplerEngine
{

namespace
{
    constexpr double secondsPerMinute = 60.0;

    /** Whole cycles in a phase, truncated; a phase that is negative or not a
        number (a negative rate) counts as cycle 0, a huge one saturates. */
    std::uint64_t wholeCycles (double phase) noexcept
    {
        constexpr double limit = 18446744073709551616.0;   // 2^64
        if (! (phase > 0.0))
            return 0;
        if (phase >= limit)
            return std::numeric_limits<std::uint64_t>::max();
        return static_cast<std::uint64_t> (phase);
    }

    double randomBipolar() noexcept
    {
        return nextRandom() / static_cast<double> (randomMaximum) * 2.0 - 1.0;
    }

    double triangle (double u) noexcept
    {
        if (u <= 0.25)
            return 4.0 * u;
        if (u <= 0.75)
            return 1.0 - 4.0 * (u - 0.25);
        return 4.0 * (u - 0.75) - 1.0;
    }
}

LfoState::LfoState() : steps { 1.0, -1.0 }
{
    steps.reserve (LfoSettings::reservedSteps);
}

void LfoState::startFrom (const LfoSettings& settings) noexcept
{
    takeSettingsFrom (settings, settings.getChangeCount());
    clearRunState();
    reset();
}

void LfoState::takeSettingsFrom (const LfoSettings& settings, std::uint64_t count) noexcept
{
    values = settings.getValues();
    settings.copyStepsInto (steps);
    copiedChanges = count;
    timing.valid = false;
}

void LfoState::clearRunState() noexcept
{
    value = 0.0;
    valuePending = false;
    phase = 0.0;
    elapsed = 0.0;
}

void LfoState::reset() noexcept
{
    if (valuePending)
        computePendingValue();   // the value stays; the phase it comes from does not
    if (values.randomphaseenabled)
    {
        const double r = nextRandom() / static_cast<double> (randomMaximum);
        phaseOffset = r - std::floor (r);
    }
    else
    {
        phaseOffset = 0.0;
    }
    phase = 0.0;
}

void LfoState::updateTiming (double tempoBpm) noexcept
{
    timing.delay = values.delaysyncenabled ? values.delaybeats * secondsPerMinute / tempoBpm : values.delaysecs;
    timing.fadeIn = values.fadeinsyncenabled ? values.fadeinbeats * secondsPerMinute / tempoBpm : values.fadeinsecs;
    // A sync length of 0 beats (or a tempo of 0) would divide by zero: a rate
    // that is not a finite number holds the phase, as a rate of 0 does.
    const double syncedOrFree = values.syncenabled ? tempoBpm / (values.syncbeats * secondsPerMinute) : values.frequency;
    timing.rate = std::isfinite (syncedOrFree) ? syncedOrFree : 0.0;
    timing.tempoBits = std::bit_cast<std::uint64_t> (tempoBpm);
    timing.valid = true;
}

void LfoState::stepComputingAtOnce (LfoWaveform shape, double dtSeconds, double tempoBpm) noexcept
{
    // These shapes may hold the previous value: it must be computed before
    // the state it comes from moves on.
    if (valuePending)
        computePendingValue();

    const double before = phase;
    if (! advance (dtSeconds, tempoBpm) || (values.onceenabled && shape != LfoWaveform::Random && phase >= 1.0))
    {
        setValue (0.0);
        return;
    }
    value = fadeNow() * shapeAtPhase (shape, wholeCycles (phase) != wholeCycles (before));
}

double LfoState::fadeNow() const noexcept
{
    const double sinceDelay = elapsed - timing.delay;
    return timing.fadeIn > sinceDelay ? sinceDelay / timing.fadeIn : 1.0;
}

double LfoState::shapeAtPhase (LfoWaveform shape, bool startsCycle) const noexcept
{
    const double x = phase + phaseOffset;
    return waveValue (shape, x - std::floor (x), startsCycle);
}

std::uint64_t LfoState::getCycle() const noexcept
{
    return wholeCycles (phase);
}

double LfoState::computePendingValue() const noexcept
{
    value = fadeNow() * shapeAtPhase (pendingShape, false);
    valuePending = false;
    return value;
}

double LfoState::waveValue (LfoWaveform shape, double u, bool startsCycle) const noexcept
{
    switch (shape)
    {
        case LfoWaveform::Sine: return std::sin (2.0 * std::numbers::pi * u);
        case LfoWaveform::Triangle: return triangle (u);
        case LfoWaveform::Pulse: return u < 0.5 ? 0.0 : 1.0;
        case LfoWaveform::Rectangle: return u < 0.5 ? -1.0 : 1.0;
        case LfoWaveform::Sawtooth: return 1.0 - 2.0 * u;
        case LfoWaveform::Random: return startsCycle ? randomBipolar() : value;
        case LfoWaveform::Custom:
        {
            const auto index = static_cast<std::uint64_t> (static_cast<double> (steps.size()) * u);
            return stepValue (index);
        }
        default: return value;   // no waveform of its own: holds what it had
    }
}

double LfoState::stepValue (std::uint64_t index) const noexcept
{
    if (index >= steps.size())
        return 0.0;
    return LfoSettings::quantised (steps[index], values.quantizeenabled, values.quantize);
}

} // namespace SamplerEngine
