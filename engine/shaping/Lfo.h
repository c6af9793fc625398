#pragma once

#include "engine/core/Relaxed.h"
#include "persistence/XmlFwd.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace SamplerEngine
{

enum class LfoWaveform : std::int32_t
{
    Sine = 1,
    Triangle = 2,
    Pulse = 3,
    Rectangle = 4,
    Sawtooth = 5,
    Random = 6,
    Custom = 7
};

/** "Sine" … "Custom"; "None" for any other value. */
const char* lfoWaveformName (LfoWaveform waveform) noexcept;
/** The waveforms the editor offers, ascending 1 … 7. */
std::vector<LfoWaveform> allLfoWaveforms();

/** Low-frequency oscillator, stepped once per 128 output samples.

    Threads: the scalar settings are relaxed atomics (message thread writes,
    audio thread reads in copySettingsFrom). Every edit then advances a change
    count (release); a voice's copy reads it (acquire) at each block start and
    takes the settings only when it differs from the count of its last copy.
    The custom step list can change its length from the editor, so the list is
    swapped as a whole: the message thread builds a new list, publishes it with
    one atomic exchange and frees the old one itself once no copy from it is in
    progress (it waits for at most one copy of 128 entries). The audio thread
    only marks itself as reading, copies the published list into its own
    storage (reserved, so nothing is allocated once warm) and unmarks: it never
    takes a lock and never frees.

    A step computes the waveform's value only for the shapes that need it at
    once (Random, whose draws are part of the sound, Custom, which reads the
    step list, and a shape of no waveform, which holds its value); for the
    others it only notes the shape, and getValue computes the value from the
    state that step left, when first read, to the same bits. */
class Lfo
{
public:
    /** Capacity reserved for step lists copied into voices (the editor allows 1 … 128 steps). */
    static constexpr std::size_t reservedSteps = 128;

    /** A settings record: its step list holds what it is given and no more. */
    Lfo();
    /** Copies every setting and phaseOffset; value, phase, cycle and elapsed start at 0. */
    Lfo (const Lfo& other);
    Lfo& operator= (const Lfo& other);

    ~Lfo();

    /** CT: makes this LFO a voice's copy: room for reservedSteps steps, so
        copies from a zone's LFO never allocate. */
    void reserveSteps();

    /** RT (block start): every setting, steps included, when other changed
        since this LFO last copied it (its change count differs); run state and
        phaseOffset stay. An edit that lands during the copy is taken next time.
        (A copy's settings are meant to be written by these copies only.) */
    void copySettingsFrom (const Lfo& other) noexcept
    {
        // Read before the copy: an edit that lands during it leaves the count
        // ahead of the one remembered, so the next block copies again.
        const auto count = other.changes.load (std::memory_order_acquire);
        if (count != copiedChanges && this != &other)
            takeSettingsFrom (other, count);
    }

    /** RT (voice start): becomes a fresh copy of the zone's LFO (as the copy
        constructor, reusing this object's storage, and remembering its change
        count as copySettingsFrom does), then reset(). */
    void startFrom (const Lfo& zoneLfo) noexcept;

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

    LfoWaveform getWaveform() const noexcept { return waveform; }
    void setWaveform (LfoWaveform v) noexcept { waveform = v; noteChange(); }
    double getFrequency() const noexcept { return frequency; }
    void setFrequency (double hz) noexcept { frequency = hz; noteChange(); }
    bool isSyncEnabled() const noexcept { return syncenabled; }
    void setSyncEnabled (bool v) noexcept { syncenabled = v; noteChange(); }
    double getSyncBeats() const noexcept { return syncbeats; }
    void setSyncBeats (double v) noexcept { syncbeats = v; noteChange(); }
    bool isDelaySyncEnabled() const noexcept { return delaysyncenabled; }
    void setDelaySyncEnabled (bool v) noexcept { delaysyncenabled = v; noteChange(); }
    double getDelaySecs() const noexcept { return delaysecs; }
    void setDelaySecs (double v) noexcept { delaysecs = v; noteChange(); }
    double getDelayBeats() const noexcept { return delaybeats; }
    void setDelayBeats (double v) noexcept { delaybeats = v; noteChange(); }
    bool isFadeInSyncEnabled() const noexcept { return fadeinsyncenabled; }
    void setFadeInSyncEnabled (bool v) noexcept { fadeinsyncenabled = v; noteChange(); }
    double getFadeInSecs() const noexcept { return fadeinsecs; }
    void setFadeInSecs (double v) noexcept { fadeinsecs = v; noteChange(); }
    double getFadeInBeats() const noexcept { return fadeinbeats; }
    void setFadeInBeats (double v) noexcept { fadeinbeats = v; noteChange(); }
    bool isOnceEnabled() const noexcept { return onceenabled; }
    void setOnceEnabled (bool v) noexcept { onceenabled = v; noteChange(); }
    bool isRandomPhaseEnabled() const noexcept { return randomphaseenabled; }
    void setRandomPhaseEnabled (bool v) noexcept { randomphaseenabled = v; noteChange(); }
    bool isQuantizeEnabled() const noexcept { return quantizeenabled; }
    void setQuantizeEnabled (bool v) noexcept { quantizeenabled = v; noteChange(); }
    std::uint64_t getQuantize() const noexcept { return quantize; }
    void setQuantize (std::uint64_t divisions) noexcept { quantize = divisions; noteChange(); }

    /** CT: a copy of the step list. */
    std::vector<double> getSteps() const;
    /** CT: replaces the step list; the old list is freed once no copy from it is in progress. */
    void setSteps (std::vector<double> newSteps);
    /** CT: writes one existing entry (an index past the end is ignored). */
    void setStep (std::size_t index, double stepValue);
    std::size_t getNumSteps() const;

    /** `lfo` element without its `num` attribute (the zone writer adds it). */
    xmlNode* toXml() const;
    static std::unique_ptr<Lfo> fromXml (const xmlNode* element);

private:
    struct StepList
    {
        std::vector<double> values;
    };

    /** RT or CT: copies other's published list into this LFO's own list (in place). */
    void copyStepsFrom (const Lfo& other) noexcept;
    /** CT: publishes a new list and frees the previous one once no reader is left. */
    void publish (std::unique_ptr<StepList> list);
    void copyScalarSettingsFrom (const Lfo& other) noexcept;
    /** CT: after an edit, so that a copy that sees the new count sees the edit. */
    void noteChange() noexcept { changes.fetch_add (1, std::memory_order_release); }
    /** Every setting from other, whose change count was `count` before the copy began. */
    void takeSettingsFrom (const Lfo& other, std::uint64_t count) noexcept;
    /** The pending value, computed and kept (out of line: step stays free of its calls). */
    [[gnu::noinline]] double computePendingValue() const noexcept;
    /** Derives timing from the settings at the tempo. */
    void updateTiming (double tempoBpm) noexcept;
    /** step for the shapes computed at once (out of the way of the others'
        step, which then keeps no registers of its own to save). */
    [[gnu::noinline]] void stepComputingAtOnce (LfoWaveform shape, double dtSeconds, double tempoBpm) noexcept;
    /** elapsed and, once the delay has passed, phase one step on; false while the delay lasts. */
    bool advance (double dtSeconds, double tempoBpm) noexcept;
    /** The fade-in's factor and the shape's value at the last step's phase. */
    double fadeNow() const noexcept;
    double shapeAtPhase (LfoWaveform shape, bool startsCycle) const noexcept;
    void clearRunState() noexcept;
    void setValue (double v) noexcept { value = v; valuePending = false; }
    double waveValue (LfoWaveform shape, double u, bool startsCycle) const noexcept;
    const std::vector<double>& playedSteps() const noexcept { return steps.load (std::memory_order_acquire)->values; }

    /* The value of the last step. When valuePending, it is still to be
       computed from pendingShape and the run state and timing of that step,
       which nothing changes before the next step (reset computes it first). */
    mutable double value = 0.0;
    mutable bool valuePending = false;
    LfoWaveform pendingShape = LfoWaveform::Triangle;
    double phase = 0.0;
    double elapsed = 0.0;

    Relaxed<LfoWaveform> waveform { LfoWaveform::Triangle };
    Relaxed<double> frequency { 1.0 };
    Relaxed<bool> syncenabled { false };
    Relaxed<double> syncbeats { 4.0 };
    Relaxed<bool> delaysyncenabled { false };
    Relaxed<double> delaysecs { 0.0 };
    Relaxed<double> delaybeats { 0.0 };
    Relaxed<bool> fadeinsyncenabled { false };
    Relaxed<double> fadeinsecs { 0.0 };
    Relaxed<double> fadeinbeats { 0.0 };
    Relaxed<bool> onceenabled { false };
    Relaxed<bool> randomphaseenabled { false };
    std::atomic<StepList*> steps;              // owned; swapped whole by publish()
    mutable std::atomic<int> readers { 0 };    // copies from steps in progress
    Relaxed<bool> quantizeenabled { false };
    Relaxed<std::uint64_t> quantize { 12 };
    double phaseOffset = 0.0;

    /** What a step derives from the settings and the tempo, and what it was derived at. */
    struct Timing
    {
        double delay = 0.0;
        double fadeIn = 0.0;
        double rate = 0.0;
        std::uint64_t tempoBits = 0;
        std::uint64_t changes = 0;   // this LFO's own change count
        bool valid = false;
    };
    Timing timing;

    std::atomic<std::uint64_t> changes { 0 };   // advanced after every edit
    static constexpr std::uint64_t neverCopied = ~std::uint64_t { 0 };
    std::uint64_t copiedChanges = neverCopied;   // a copy's: the other's count its settings date from
};

} // namespace SamplerEngine
