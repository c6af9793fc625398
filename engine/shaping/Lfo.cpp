#include "engine/shaping/Lfo.h"

#include "engine/core/CRandom.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <mutex>
#include <numbers>
#include <thread>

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

    /** Truncation towards zero into the 32-bit range (saturating; NaN gives 0). */
    std::int32_t truncateToInt32 (double v) noexcept
    {
        if (std::isnan (v))
            return 0;
        constexpr double lowest = std::numeric_limits<std::int32_t>::min();
        constexpr double highest = std::numeric_limits<std::int32_t>::max();
        return static_cast<std::int32_t> (std::clamp (v, lowest, highest));
    }

    double randomBipolar() noexcept
    {
        return nextRandom() / static_cast<double> (randomMaximum) * 2.0 - 1.0;
    }

    /** Shapes whose value a step computes at once: Random draws from rand()
        (the draws of all voices are part of the sound, in their order),
        Custom reads the step list (which a block start may replace before a
        read), and a number that names no waveform holds the last value. */
    bool isComputedAtOnce (LfoWaveform shape) noexcept
    {
        switch (shape)
        {
            case LfoWaveform::Sine:
            case LfoWaveform::Triangle:
            case LfoWaveform::Pulse:
            case LfoWaveform::Rectangle:
            case LfoWaveform::Sawtooth: return false;
            default: return true;
        }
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

std::vector<LfoWaveform> allLfoWaveforms()
{
    return { LfoWaveform::Sine, LfoWaveform::Triangle, LfoWaveform::Pulse, LfoWaveform::Rectangle,
             LfoWaveform::Sawtooth, LfoWaveform::Random, LfoWaveform::Custom };
}

namespace
{
    /** Serialises the message-thread edits of step lists (a single-entry
        write is a read, a copy and a swap); the audio thread never takes it. */
    std::mutex& stepEditMutex()
    {
        static std::mutex mutex;
        return mutex;
    }
}

Lfo::Lfo() : steps (new StepList { { 1.0, -1.0 } }) {}

Lfo::Lfo (const Lfo& other) : steps (new StepList { other.getSteps() })
{
    copyScalarSettingsFrom (other);
    phaseOffset = other.phaseOffset;
}

Lfo& Lfo::operator= (const Lfo& other)
{
    if (this == &other)
        return *this;

    auto list = std::make_unique<StepList> (StepList { other.getSteps() });
    copyScalarSettingsFrom (other);
    phaseOffset = other.phaseOffset;
    clearRunState();
    copiedChanges = neverCopied;
    publish (std::move (list));
    noteChange();
    return *this;
}

Lfo::~Lfo()
{
    delete steps.load();
}

void Lfo::reserveSteps()
{
    steps.load()->values.reserve (reservedSteps);
}

void Lfo::startFrom (const Lfo& zoneLfo) noexcept
{
    if (this == &zoneLfo)
        return;

    takeSettingsFrom (zoneLfo, zoneLfo.changes.load (std::memory_order_acquire));
    phaseOffset = zoneLfo.phaseOffset;
    clearRunState();
    reset();
}

void Lfo::takeSettingsFrom (const Lfo& other, std::uint64_t count) noexcept
{
    copyScalarSettingsFrom (other);
    copyStepsFrom (other);
    copiedChanges = count;
    timing.valid = false;
}

/* A reader marks itself before it loads the list and unmarks after its copy;
   a publisher exchanges the list and then waits until no reader is marked. A
   reader that still got the old list was marked before the exchange (both are
   sequentially consistent), so the publisher sees it and waits: the old list
   is never freed under a copy. */
void Lfo::copyStepsFrom (const Lfo& other) noexcept
{
    auto& own = steps.load (std::memory_order_relaxed)->values;
    other.readers.fetch_add (1);
    const auto& source = other.steps.load()->values;
    // Within the reserved room (a voice's copy) this never allocates; a list
    // longer than that (never one the editor or a document makes) is cut.
    const auto count = std::min (source.size(), std::max (own.capacity(), reservedSteps));
    own.assign (source.begin(), source.begin() + static_cast<std::ptrdiff_t> (count));
    other.readers.fetch_sub (1, std::memory_order_release);
}

void Lfo::publish (std::unique_ptr<StepList> list)
{
    std::unique_ptr<StepList> previous (steps.exchange (list.release()));
    while (readers.load() != 0)
        std::this_thread::yield();
    // previous is freed here, on the editing thread, with no copy from it left.
}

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
    valuePending = false;
    phase = 0.0;
    elapsed = 0.0;
}

void Lfo::reset() noexcept
{
    if (valuePending)
        computePendingValue();   // the value stays; the phase it comes from does not
    if (randomphaseenabled)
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

void Lfo::updateTiming (double tempoBpm) noexcept
{
    timing.delay = delaysyncenabled ? delaybeats * secondsPerMinute / tempoBpm : delaysecs.load();
    timing.fadeIn = fadeinsyncenabled ? fadeinbeats * secondsPerMinute / tempoBpm : fadeinsecs.load();
    // A sync length of 0 beats (or a tempo of 0) would divide by zero: a rate
    // that is not a finite number holds the phase, as a rate of 0 does.
    const double syncedOrFree = syncenabled ? tempoBpm / (syncbeats * secondsPerMinute) : frequency.load();
    timing.rate = std::isfinite (syncedOrFree) ? syncedOrFree : 0.0;
    timing.tempoBits = std::bit_cast<std::uint64_t> (tempoBpm);
    timing.changes = changes.load (std::memory_order_relaxed);
    timing.valid = true;
}

void Lfo::step (double dtSeconds, double tempoBpm) noexcept
{
    const LfoWaveform shape = waveform;
    if (isComputedAtOnce (shape))
    {
        stepComputingAtOnce (shape, dtSeconds, tempoBpm);
        return;
    }

    // Past the first cycle (a cycle count above 0 is a phase of 1 or more), once holds 0.
    if (! advance (dtSeconds, tempoBpm) || (onceenabled && phase >= 1.0))
    {
        setValue (0.0);
        return;
    }

    // Left for the first read (most LFOs have none): until the next step, the
    // phase, the offset, the elapsed time and the timing stay as they are now.
    valuePending = true;
    pendingShape = shape;
}

void Lfo::stepComputingAtOnce (LfoWaveform shape, double dtSeconds, double tempoBpm) noexcept
{
    // These shapes may hold the previous value: it must be computed before
    // the state it comes from moves on.
    if (valuePending)
        computePendingValue();

    const double before = phase;
    if (! advance (dtSeconds, tempoBpm) || (onceenabled && shape != LfoWaveform::Random && phase >= 1.0))
    {
        setValue (0.0);
        return;
    }
    value = fadeNow() * shapeAtPhase (shape, wholeCycles (phase) != wholeCycles (before));
}

bool Lfo::advance (double dtSeconds, double tempoBpm) noexcept
{
    // The same numbers as from the settings at every step: they change only
    // with the tempo or an edit (own, or taken by copySettingsFrom).
    if (! timing.valid || timing.tempoBits != std::bit_cast<std::uint64_t> (tempoBpm)
        || timing.changes != changes.load (std::memory_order_relaxed))
        updateTiming (tempoBpm);

    elapsed += dtSeconds;
    if (timing.delay > elapsed)
        return false;   // the phase waits for the delay to pass
    phase += timing.rate * dtSeconds;
    return true;
}

double Lfo::fadeNow() const noexcept
{
    const double sinceDelay = elapsed - timing.delay;
    return timing.fadeIn > sinceDelay ? sinceDelay / timing.fadeIn : 1.0;
}

double Lfo::shapeAtPhase (LfoWaveform shape, bool startsCycle) const noexcept
{
    const double x = phase + phaseOffset;
    return waveValue (shape, x - std::floor (x), startsCycle);
}

std::uint64_t Lfo::getCycle() const noexcept
{
    return wholeCycles (phase);
}

double Lfo::computePendingValue() const noexcept
{
    value = fadeNow() * shapeAtPhase (pendingShape, false);
    valuePending = false;
    return value;
}

double Lfo::waveValue (LfoWaveform shape, double u, bool startsCycle) const noexcept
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
            const auto index = static_cast<std::uint64_t> (static_cast<double> (playedSteps().size()) * u);
            return stepValue (index);
        }
        default: return value;   // no waveform of its own: holds what it had
    }
}

double Lfo::stepValue (std::uint64_t index) const noexcept
{
    const auto& played = playedSteps();
    if (index >= played.size())
        return 0.0;

    const double v = played[index];
    const std::uint64_t divisions = quantize;
    // A grid of zero divisions would divide by zero; such a list plays unquantised.
    if (! quantizeenabled || divisions == 0)
        return v;

    const double q = static_cast<double> (divisions);
    const double scaled = v >= 0.0 ? v * q + 0.5 : v * q - 0.5;   // half away from zero
    return truncateToInt32 (scaled) / q;
}

std::vector<double> Lfo::getSteps() const
{
    readers.fetch_add (1);
    std::vector<double> copy;
    try
    {
        copy = steps.load()->values;
    }
    catch (...)
    {
        readers.fetch_sub (1, std::memory_order_release);
        throw;
    }
    readers.fetch_sub (1, std::memory_order_release);
    return copy;
}

void Lfo::setSteps (std::vector<double> newSteps)
{
    auto list = std::make_unique<StepList> (StepList { std::move (newSteps) });
    const std::lock_guard<std::mutex> lock (stepEditMutex());
    publish (std::move (list));
    noteChange();
}

void Lfo::setStep (std::size_t index, double stepValue)
{
    const std::lock_guard<std::mutex> lock (stepEditMutex());
    const auto& current = steps.load()->values;
    if (index >= current.size())
        return;
    auto list = std::make_unique<StepList> (StepList { current });
    list->values[index] = stepValue;
    publish (std::move (list));
    noteChange();
}

std::size_t Lfo::getNumSteps() const
{
    readers.fetch_add (1);
    const auto count = steps.load()->values.size();
    readers.fetch_sub (1, std::memory_order_release);
    return count;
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
    /** As split (firstToken (text), ",") followed by a read of each piece,
        in one pass over the text and without copying it: only the steps kept
        are stored, whatever the length of the text. */
    std::vector<double> stepListFromText (std::string_view text)
    {
        constexpr std::string_view whitespace = "\r\n\t ";
        const auto start = text.find_first_not_of (whitespace);
        if (start == std::string_view::npos)
            return {};
        auto token = text.substr (start);
        token = token.substr (0, token.find_first_of (whitespace));

        std::vector<double> steps;
        while (! token.empty())
        {
            const auto comma = token.find (',');
            const auto piece = token.substr (0, comma);
            if (! piece.empty())
            {
                const auto step = Persistence::parseDouble (piece);
                if (steps.size() < Lfo::reservedSteps)
                    steps.push_back (step);
            }
            token = comma == std::string_view::npos ? std::string_view {} : token.substr (comma + 1);
        }
        steps.shrink_to_fit();
        return steps;
    }
}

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

    auto* custom = addTextElement (lfo, "custom", stepListText (getSteps()));
    setAttribute (custom, "quantizeenabled", flagText (isQuantizeEnabled()));
    setAttribute (custom, "quantize", unsignedText (getQuantize()));
    return element.release();
}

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
            if (hasAttribute (child, "quantizeenabled"))
                lfo->setQuantizeEnabled (parseLenientFlag (attributeValue (child, "quantizeenabled")));
            if (hasAttribute (child, "quantize"))
                lfo->setQuantize (parseUnsigned (firstToken (attributeValue (child, "quantize"))));
            lfo->setSteps (stepListFromText (elementTextView (child)));
        }
    });
    return lfo;
}

} // namespace SamplerEngine
