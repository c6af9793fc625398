#pragma once

#include "engine/shaping/LfoSettings.h"

#include <bit>
#include <cstdint>
#include <vector>

namespace SamplerEngine
{

/** A voice's running low-frequency oscillator, stepped once per 128 output
    samples: a plain copy of its zone's LfoSettings (the scalar settings and
    the step list, in storage reserved when the state is made) and the run
    state. RT: only the thread rendering the voice touches it.

    At every block start copySettingsFrom takes the record's settings when its
    change count moved since the last copy (threading: LfoSettings).

    A step computes the waveform's value only for the shapes that need it at
    once (Random, whose draws are part of the sound, Custom, which reads the
    step list, and a shape of no waveform, which holds its value); for the
    others it only notes the shape, and getValue computes the value from the
    state that step left, when first read, to the same bits. */
class LfoState
{
public:
    /** CT: the settings of a new record; room for LfoSettings::reservedSteps
        steps, so copies from a record never allocate. */
    LfoState();

    /** RT (block start): every setting, steps included, when the record
        changed since this state last copied it (its change count differs);
        the run state stays. An edit that lands during the copy is taken next time. */
    void copySettingsFrom (const LfoSettings& settings) noexcept
    {
        // Read before the copy: an edit that lands during it leaves the count
        // ahead of the one remembered, so the next block copies again.
        const auto count = settings.getChangeCount();
        if (count != copiedChanges)
            takeSettingsFrom (settings, count);
    }

    /** RT (voice start): every setting, remembering the change count as
        copySettingsFrom does; value, phase and elapsed time 0; then reset(). */
    void startFrom (const LfoSettings& settings) noexcept;

    /** phaseOffset from rand() when random phase is on, else 0; phase and cycle 0. */
    void reset() noexcept;
    void step (double dtSeconds, double tempoBpm) noexcept;

    /** The value of the last step (computed here on the first read after it). */
    double getValue() const noexcept { return valuePending ? computePendingValue() : value; }
    double getPhase() const noexcept { return phase; }
    /** Whole cycles of the phase (it starts at 0, and counts as 0 while negative). */
    std::uint64_t getCycle() const noexcept;
    double getElapsed() const noexcept { return elapsed; }
    double getPhaseOffset() const noexcept { return phaseOffset; }

    /** The (quantised) value of one custom step; 0.0 past the end. */
    double stepValue (std::uint64_t index) const noexcept;

    /** The settings and step list it runs on (as of the last copy). */
    const LfoSettings::Values& getSettings() const noexcept { return values; }
    const std::vector<double>& getSteps() const noexcept { return steps; }

private:
    /** Every setting from the record, whose change count was `count` before the copy began. */
    void takeSettingsFrom (const LfoSettings& settings, std::uint64_t count) noexcept;
    /** The pending value, computed and kept (out of line: step stays free of its calls). */
    [[gnu::noinline]] double computePendingValue() const noexcept;
    /** Derives timing from the settings at the tempo. */
    void updateTiming (double tempoBpm) noexcept;
    /** step for the shapes computed at once (out of the way of the others'
        step, which then keeps no registers of its own to save). */
    [[gnu::noinline]] void stepComputingAtOnce (LfoWaveform shape, double dtSeconds, double tempoBpm) noexcept;
    /** elapsed and, once the delay has passed, phase one step on; false while the delay lasts. */
    bool advance (double dtSeconds, double tempoBpm) noexcept;
    /** Shapes whose value a step computes at once: Random draws from rand()
        (the draws of all voices are part of the sound, in their order),
        Custom reads the step list (which a block start may replace before a
        read), and a number that names no waveform holds the last value. */
    static bool isComputedAtOnce (LfoWaveform shape) noexcept
    {
        return ! (shape >= LfoWaveform::Sine && shape <= LfoWaveform::Sawtooth);
    }
    /** The fade-in's factor and the shape's value at the last step's phase. */
    double fadeNow() const noexcept;
    double shapeAtPhase (LfoWaveform shape, bool startsCycle) const noexcept;
    void clearRunState() noexcept;
    void setValue (double v) noexcept { value = v; valuePending = false; }
    double waveValue (LfoWaveform shape, double u, bool startsCycle) const noexcept;

    /* The value of the last step. When valuePending, it is still to be
       computed from pendingShape and the run state and timing of that step,
       which nothing changes before the next step (reset computes it first). */
    mutable double value = 0.0;
    mutable bool valuePending = false;
    LfoWaveform pendingShape = LfoWaveform::Triangle;
    double phase = 0.0;
    double elapsed = 0.0;
    double phaseOffset = 0.0;

    LfoSettings::Values values;

    /** What a step derives from the settings and the tempo, and what it was derived at. */
    struct Timing
    {
        double delay = 0.0;
        double fadeIn = 0.0;
        double rate = 0.0;
        std::uint64_t tempoBits = 0;
        bool valid = false;   // false from every copy of the settings until the next step
    };
    Timing timing;

    static constexpr std::uint64_t neverCopied = ~std::uint64_t { 0 };
    std::uint64_t copiedChanges = neverCopied;   // the record's count its settings date from
    std::vector<double> steps;
};

// Inline, always (GCC left it out of the voice's run loop once that grew): a voice
// steps its LFOs every 128 samples, and most steps are these few lines.
[[gnu::always_inline]] inline void LfoState::step (double dtSeconds, double tempoBpm) noexcept
{
    const LfoWaveform shape = values.waveform;
    if (isComputedAtOnce (shape))
    {
        stepComputingAtOnce (shape, dtSeconds, tempoBpm);
        return;
    }

    // Past the first cycle (a cycle count above 0 is a phase of 1 or more), once holds 0.
    if (! advance (dtSeconds, tempoBpm) || (values.onceenabled && phase >= 1.0))
    {
        setValue (0.0);
        return;
    }

    // Left for the first read (most LFOs have none): until the next step, the
    // phase, the offset, the elapsed time and the timing stay as they are now.
    valuePending = true;
    pendingShape = shape;
}

[[gnu::always_inline]] inline bool LfoState::advance (double dtSeconds, double tempoBpm) noexcept
{
    // The same numbers as from the settings at every step: they change only
    // with the tempo or a copy of the settings.
    if (! timing.valid || timing.tempoBits != std::bit_cast<std::uint64_t> (tempoBpm))
        updateTiming (tempoBpm);

    elapsed += dtSeconds;
    if (timing.delay > elapsed)
        return false;   // the phase waits for the delay to pass
    phase += timing.rate * dtSeconds;
    return true;
}

} // namespace SamplerEngine
