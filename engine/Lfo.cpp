/*
 * Produces a low-frequency modulation value, one step() at a time, and reads and writes its
 * settings as XML. A voice calls startFrom() to take over a zone's settings and step list and
 * clear its run state; step() then advances elapsed time and phase, applies delay and fade, and
 * leaves the result in value. copySettingsFrom() refreshes the settings of a running object
 * without restarting it. The step list is the one setting guarded by a mutex, and the playing side
 * reads its own list without taking it.
 */
#include "engine/Lfo.h"

#include "engine/CRandom.h"

#include <algorithm>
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
        // Written as a negated test because NaN fails every comparison and so is caught here too.
        if (! (phase > 0.0))
            return 0;
        // Converting a double of 2^64 or more to a 64-bit integer is undefined, so it must not
        // reach the cast.
        if (phase >= limit)
            return std::numeric_limits<std::uint64_t>::max();
        return static_cast<std::uint64_t> (phase);
    }

    /** Truncation towards zero into the 32-bit range (saturating; NaN gives 0). */
    std::int32_t truncateToInt32 (double v) noexcept
    {
        // Clamping lets NaN through, and casting NaN to an integer is undefined, so it is dealt
        // with first.
        if (std::isnan (v))
            return 0;
        constexpr double lowest = std::numeric_limits<std::int32_t>::min();
        constexpr double highest = std::numeric_limits<std::int32_t>::max();
        return static_cast<std::int32_t> (std::clamp (v, lowest, highest));
    }

    double randomBipolar() noexcept
    {
        // A draw of 0 gives -1 and a draw of randomMaximum gives 1.
        return nextRandom() / static_cast<double> (randomMaximum) * 2.0 - 1.0;
    }

    // Starts at 0 and rises like a sine: u of 0.25 gives 1, 0.5 gives 0 and 0.75 gives -1.
    double triangle (double u) noexcept
    {
        if (u <= 0.25)
            return 4.0 * u;
        if (u <= 0.75)
            return 1.0 - 4.0 * (u - 0.25);
        return 4.0 * (u - 0.75) - 1.0;
    }
}

// These names are also the document's text: toXml() writes them and fromXml() matches against
// them, so changing one changes the saved format.
const char* lfoWaveformName (LfoWaveform waveform) noexcept
{
    switch (waveform)
    {
        case LfoWaveform::Sine: return "Sine";
        case LfoWaveform::Triangle: return "Triangle";
        case LfoWaveform::Pulse: return "Pulse";
        case LfoWaveform::Rectangle: return "Rectangle";
        case LfoWaveform::Sawtooth: return "Sawtooth";
        case LfoWaveform::Random: return "Random";
        case LfoWaveform::Custom: return "Custom";
        default: return "None";
    }
}

// fromXml() recognises only the waveforms listed here. A new one also needs its case in
// lfoWaveformName() and waveValue().
std::vector<LfoWaveform> allLfoWaveforms()
{
    return { LfoWaveform::Sine, LfoWaveform::Triangle, LfoWaveform::Pulse, LfoWaveform::Rectangle,
             LfoWaveform::Sawtooth, LfoWaveform::Random, LfoWaveform::Custom };
}

Lfo::Lfo()
{
    steps.reserve (reservedSteps);
    // Assigning two values keeps the capacity reserved above.
    steps = { 1.0, -1.0 };
}

// Copies settings, phase offset and steps, but not the running value, phase, cycle or elapsed
// time. Only the source is locked, since no other thread can know the new object yet.
Lfo::Lfo (const Lfo& other)
{
    steps.reserve (reservedSteps);
    copyScalarSettingsFrom (other);
    phaseOffset = other.phaseOffset;

    const std::lock_guard<std::mutex> lock (other.stepsMutex);
    copyStepsFrom (other);
}

Lfo& Lfo::operator= (const Lfo& other)
{
    if (this == &other)
        return *this;

    // Built outside our own lock: another thread may be copying from us, and
    // it must only ever wait for the exchange itself.
    std::vector<double> newSteps;
    // The swap below hands this capacity over to steps, so later copies into this object have room
    // without allocating.
    newSteps.reserve (reservedSteps);
    {
        const std::lock_guard<std::mutex> lock (other.stepsMutex);
        newSteps.assign (other.steps.begin(), other.steps.end());
    }

    copyScalarSettingsFrom (other);
    phaseOffset = other.phaseOffset;
    clearRunState();

    {
        // The other object's lock has been released by now. The two are never held together, so
        // two objects assigned to each other at once cannot deadlock.
        const std::lock_guard<std::mutex> lock (stepsMutex);
        steps.swap (newSteps);
    }
    return *this;
}

// Meant for an object in use: it never waits and leaves phase, cycle, elapsed time and phase
// offset untouched. If the other list is locked at that moment, the scalar settings are still
// taken and the old steps stay until a later call gets the lock.
void Lfo::copySettingsFrom (const Lfo& other) noexcept
{
    if (this == &other)
        return;

    copyScalarSettingsFrom (other);

    if (other.stepsMutex.try_lock())
    {
        copyStepsFrom (other);
        other.stepsMutex.unlock();
    }
}

// Prepares this object for a new run. Unlike copySettingsFrom() it waits for the lock, so the run
// always begins with the zone's current steps.
void Lfo::startFrom (const Lfo& zoneLfo) noexcept
{
    if (this == &zoneLfo)
        return;

    // setSteps() can swap in a list of smaller capacity, so the reserve is restored here, before
    // the zone's lock is taken.
    if (steps.capacity() < reservedSteps)
        steps.reserve (reservedSteps);

    copyScalarSettingsFrom (zoneLfo);
    phaseOffset = zoneLfo.phaseOffset;
    clearRunState();
    {
        const std::lock_guard<std::mutex> lock (zoneLfo.stepsMutex);
        copyStepsFrom (zoneLfo);
    }
    // Must follow the copy of the settings, because reset() reads randomphaseenabled.
    reset();
}

// The caller must hold the other object's mutex and must not pass this object itself, as a vector
// cannot be assigned from its own range. This object's mutex is not taken, so no other thread may
// be using its list.
void Lfo::copyStepsFrom (const Lfo& other) noexcept
{
    // Reuses this object's storage: no allocation up to its capacity.
    steps.assign (other.steps.begin(), other.steps.end());
}

// Shared by all the copying methods: a new setting left out here would never reach a voice.
void Lfo::copyScalarSettingsFrom (const Lfo& other) noexcept
{
    waveform = other.waveform;
    frequency = other.frequency;
    syncenabled = other.syncenabled;
    syncbeats = other.syncbeats;
    delaysyncenabled = other.delaysyncenabled;
    delaysecs = other.delaysecs;
    delaybeats = other.delaybeats;
    fadeinsyncenabled = other.fadeinsyncenabled;
    fadeinsecs = other.fadeinsecs;
    fadeinbeats = other.fadeinbeats;
    onceenabled = other.onceenabled;
    randomphaseenabled = other.randomphaseenabled;
    quantizeenabled = other.quantizeenabled;
    quantize = other.quantize;
}

void Lfo::clearRunState() noexcept
{
    value = 0.0;
    phase = 0.0;
    cycle = 0;
    // Setting elapsed back to 0 makes the delay and the fade-in run again.
    elapsed = 0.0;
}

// Restarts the waveform but not the delay or the fade, since elapsed is left as it is.
void Lfo::reset() noexcept
{
    if (randomphaseenabled)
    {
        const double r = nextRandom() / static_cast<double> (randomMaximum);
        // Taking off the whole part turns a draw of exactly 1 into 0, so the offset stays below
        // one cycle.
        phaseOffset = r - std::floor (r);
    }
    else
    {
        phaseOffset = 0.0;
    }
    phase = 0.0;
    cycle = 0;
}

void Lfo::step (double dtSeconds, double tempoBpm) noexcept
{
    // A beat lasts 60 / tempo seconds, so 2 beats at 120 BPM are a delay of 1 second. The synced
    // rate works the other way round: a cycle of 4 beats at 120 BPM gives 120 / 240 = 0.5 cycles a
    // second.
    const double delay = delaysyncenabled ? delaybeats * secondsPerMinute / tempoBpm : delaysecs.load();
    const double fadeIn = fadeinsyncenabled ? fadeinbeats * secondsPerMinute / tempoBpm : fadeinsecs.load();
    // A sync length of 0 beats (or a tempo of 0) would divide by zero: a rate
    // that is not a finite number holds the phase, as a rate of 0 does.
    const double syncedOrFree = syncenabled ? tempoBpm / (syncbeats * secondsPerMinute) : frequency.load();
    const double rate = std::isfinite (syncedOrFree) ? syncedOrFree : 0.0;

    elapsed += dtSeconds;
    if (delay > elapsed)
    {
        value = 0.0;   // the phase waits for the delay to pass
        return;
    }

    const double sinceDelay = elapsed - delay;
    // With a delay of 0.5, a fade of 2 and 1 second elapsed, the factor is 0.5 / 2 = 0.25. A fade
    // time of 0 is never greater than sinceDelay, so it is never divided by.
    const double fade = fadeIn > sinceDelay ? sinceDelay / fadeIn : 1.0;

    phase += rate * dtSeconds;
    // Cycles are counted from phase without phaseOffset, so a random starting point does not
    // shorten the first cycle. One step that crosses several cycles still counts as one start.
    const auto wholePhase = wholeCycles (phase);
    const bool startsCycle = wholePhase != cycle;
    cycle = wholePhase;

    const double x = phase + phaseOffset;
    // floor() also wraps negative phases upwards: -0.25 becomes 0.75, so a negative rate runs the
    // waveform backwards.
    const double u = x - std::floor (x);

    const LfoWaveform shape = waveform;
    // In once mode the output is 0 from the end of the first whole cycle onwards. Random is exempt
    // and keeps on drawing.
    if (onceenabled && shape != LfoWaveform::Random && cycle != 0)
    {
        value = 0.0;
        return;
    }

    value = fade * waveValue (shape, u, startsCycle);
}

// Expects u as the position within the cycle, from 0 up to 1. It changes nothing itself; Random
// and unknown shapes return the value left by the previous step.
double Lfo::waveValue (LfoWaveform shape, double u, bool startsCycle) const noexcept
{
    switch (shape)
    {
        case LfoWaveform::Sine: return std::sin (2.0 * std::numbers::pi * u);
        case LfoWaveform::Triangle: return triangle (u);
        // Pulse moves between 0 and 1, whereas Rectangle below moves between -1 and 1.
        case LfoWaveform::Pulse: return u < 0.5 ? 0.0 : 1.0;
        case LfoWaveform::Rectangle: return u < 0.5 ? -1.0 : 1.0;
        case LfoWaveform::Sawtooth: return 1.0 - 2.0 * u;
        // A new draw comes only when the cycle count changes, so the first cycle keeps the
        // starting value, which is 0 after startFrom().
        case LfoWaveform::Random: return startsCycle ? randomBipolar() : value;
        case LfoWaveform::Custom:
        {
            // The cycle is divided evenly among the steps: with 4 steps, u = 0.6 gives 2.4 and so
            // index 2.
            const auto index = static_cast<std::uint64_t> (static_cast<double> (steps.size()) * u);
            return stepValue (index);
        }
        default: return value;   // no waveform of its own: holds what it had
    }
}

double Lfo::stepValue (std::uint64_t index) const noexcept
{
    // Covers an empty list, and a u that rounds up to exactly 1 when the phase is a tiny negative
    // number.
    if (index >= steps.size())
        return 0.0;

    const double v = steps[index];
    const std::uint64_t divisions = quantize;
    // A grid of zero divisions would divide by zero; such a list plays unquantised.
    if (! quantizeenabled || divisions == 0)
        return v;

    const double q = static_cast<double> (divisions);
    // With 4 divisions, 0.3 becomes 1.2 + 0.5 = 1.7, is cut to 1 and gives 0.25; -0.4 becomes
    // -2.1, is cut to -2 and gives -0.5.
    const double scaled = v >= 0.0 ? v * q + 0.5 : v * q - 0.5;   // half away from zero
    return truncateToInt32 (scaled) / q;
}

std::vector<double> Lfo::getSteps() const
{
    const std::lock_guard<std::mutex> lock (stepsMutex);
    // The copy is made before the lock is released, so the caller gets a list that later edits do
    // not touch.
    return steps;
}

void Lfo::setSteps (std::vector<double> newSteps)
{
    {
        const std::lock_guard<std::mutex> lock (stepsMutex);
        // The new list's capacity comes along with its contents, so the earlier reserve may be
        // gone afterwards.
        steps.swap (newSteps);
    }
    // newSteps now holds the previous list and is freed here, outside the lock.
}

void Lfo::setStep (std::size_t index, double stepValue)
{
    const std::lock_guard<std::mutex> lock (stepsMutex);
    // Checked under the lock, because setSteps() may have shortened the list since the caller
    // asked for its size. An index past the end is ignored and the list never grows here.
    if (index < steps.size())
        steps[index] = stepValue;
}

std::size_t Lfo::getNumSteps() const
{
    const std::lock_guard<std::mutex> lock (stepsMutex);
    return steps.size();
}

} // namespace SamplerEngine

//==============================================================================
// Document form.

#include "persistence/OwnedElement.h"
#include "persistence/RecordXml.h"

namespace SamplerEngine
{

namespace
{
    /** A name the format has no waveform for; written back as "None". */
    constexpr auto unnamedWaveform = static_cast<LfoWaveform> (8);

    std::string stepListText (const std::vector<double>& steps)
    {
        std::vector<std::string> pieces;
        pieces.reserve (steps.size());
        for (const auto step : steps)
            pieces.push_back (Persistence::twoDecimalReal (step));
        return Persistence::join (pieces, ",");
    }

    /** Every piece must be a number; only the first reservedSteps are kept,
        because voices copy the list into storage of that size on the audio
        thread, where a longer list would have to allocate. */
    std::vector<double> stepListFromText (std::string_view text)
    {
        std::vector<double> steps;
        for (const auto& piece : Persistence::split (Persistence::firstToken (text), ","))
        {
            // Parsed before the size check, so pieces beyond the limit still have to be numbers.
            const auto step = Persistence::parseDouble (piece);
            if (steps.size() < Lfo::reservedSteps)
                steps.push_back (step);
        }
        return steps;
    }
}

// Writes settings only. The running value, phase, cycle, elapsed time and phase offset are not
// saved.
xmlNode* Lfo::toXml() const
{
    using namespace Persistence;
    OwnedElement element ("lfo");
    auto* lfo = element.get();
    addTextElement (lfo, "waveform", lfoWaveformName (getWaveform()));
    addTextElement (lfo, "frequency", shortestReal (getFrequency()));
    addTextElement (lfo, "syncenabled", flagText (isSyncEnabled()));
    addTextElement (lfo, "syncbeats", twoDecimalReal (getSyncBeats()));
    addTextElement (lfo, "delaysyncenabled", flagText (isDelaySyncEnabled()));
    addTextElement (lfo, "delaysecs", twoDecimalReal (getDelaySecs()));
    addTextElement (lfo, "delaybeats", twoDecimalReal (getDelayBeats()));
    addTextElement (lfo, "fadeinsyncenabled", flagText (isFadeInSyncEnabled()));
    addTextElement (lfo, "fadeinsecs", twoDecimalReal (getFadeInSecs()));
    addTextElement (lfo, "fadeinbeats", twoDecimalReal (getFadeInBeats()));
    addTextElement (lfo, "onceenabled", flagText (isOnceEnabled()));
    addTextElement (lfo, "randomphaseenabled", flagText (isRandomPhaseEnabled()));

    // getSteps() returns a copy, so the lock is not held while the text is built.
    auto* custom = addTextElement (lfo, "custom", stepListText (getSteps()));
    setAttribute (custom, "quantizeenabled", flagText (isQuantizeEnabled()));
    setAttribute (custom, "quantize", unsignedText (getQuantize()));
    return element.release();
}

// Returns null if the element is not an lfo. Children may come in any order: a missing one leaves
// the default, an unknown one is ignored, and of repeated ones the last wins.
std::unique_ptr<Lfo> Lfo::fromXml (const xmlNode* element)
{
    using namespace Persistence;
    if (! isElementNamed (element, "lfo"))
        return nullptr;

    auto lfo = std::make_unique<Lfo>();
    forEachChildElement (element, [&] (const xmlNode* child, std::string_view name)
    {
        const auto flag = [child] { return parseLenientFlag (elementText (child)); };

        if (name == "waveform")
            lfo->setWaveform (enumFromLenientName (elementText (child), allLfoWaveforms(), lfoWaveformName, unnamedWaveform));
        else if (name == "frequency")          lfo->setFrequency (widenedFloatText (child));
        else if (name == "syncenabled")        lfo->setSyncEnabled (flag());
        else if (name == "syncbeats")          lfo->setSyncBeats (widenedFloatText (child));
        else if (name == "delaysyncenabled")   lfo->setDelaySyncEnabled (flag());
        else if (name == "delaysecs")          lfo->setDelaySecs (widenedFloatText (child));
        else if (name == "delaybeats")         lfo->setDelayBeats (widenedFloatText (child));
        else if (name == "fadeinsyncenabled")  lfo->setFadeInSyncEnabled (flag());
        else if (name == "fadeinsecs")         lfo->setFadeInSecs (widenedFloatText (child));
        else if (name == "fadeinbeats")        lfo->setFadeInBeats (widenedFloatText (child));
        else if (name == "onceenabled")        lfo->setOnceEnabled (flag());
        else if (name == "randomphaseenabled") lfo->setRandomPhaseEnabled (flag());
        else if (name == "custom")
        {
            // An absent attribute leaves the setting as it was, instead of being parsed as empty
            // text.
            if (hasAttribute (child, "quantizeenabled"))
                lfo->setQuantizeEnabled (parseLenientFlag (attributeValue (child, "quantizeenabled")));
            if (hasAttribute (child, "quantize"))
                lfo->setQuantize (parseUnsigned (firstToken (attributeValue (child, "quantize"))));
            lfo->setSteps (stepListFromText (elementText (child)));
        }
    });
    return lfo;
}

} // namespace SamplerEngine
