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

/** The settings of a zone's low-frequency oscillator, as the zone owns them
    and the editor edits them; voices run their own LfoState.

    Threads: the scalar settings are relaxed atomics (the message thread
    writes, the audio thread reads). Every edit then advances a change count
    (release); a voice's state reads it (acquire) at each block start and
    copies the settings only when it differs from the count of its last copy.
    The custom step list can change its length from the editor, so the list is
    swapped as a whole: the message thread builds a new list, publishes it with
    one atomic exchange and frees the old one itself once no copy from it is in
    progress (it waits for at most one copy of 128 entries). The audio thread
    only marks itself as reading, copies the published list into the voice's
    own storage (reserved, so nothing is allocated once warm) and unmarks: it
    never takes a lock and never frees. A record's list holds exactly the
    steps it has (no reserve). */
class LfoSettings
{
public:
    /** The most steps a voice copies (the editor allows 1 … 128; a document's list is cut there). */
    static constexpr std::size_t reservedSteps = 128;

    /** The scalar settings as plain values, as a voice copies them. */
    struct Values
    {
        LfoWaveform waveform = LfoWaveform::Triangle;
        double frequency = 1.0;
        bool syncenabled = false;
        double syncbeats = 4.0;
        bool delaysyncenabled = false;
        double delaysecs = 0.0;
        double delaybeats = 0.0;
        bool fadeinsyncenabled = false;
        double fadeinsecs = 0.0;
        double fadeinbeats = 0.0;
        bool onceenabled = false;
        bool randomphaseenabled = false;
        bool quantizeenabled = false;
        std::uint64_t quantize = 12;
    };

    /** CT: default settings; the step list { 1, -1 }. */
    LfoSettings();
    /** CT: every setting and the step list. */
    LfoSettings (const LfoSettings& other);
    LfoSettings& operator= (const LfoSettings& other);
    ~LfoSettings();

    /** RT, CT: every scalar setting, each read once. */
    Values getValues() const noexcept;

    /** RT: the change count (acquire): read it before a copy, and an edit that
        lands during the copy leaves the count ahead of the one remembered. */
    std::uint64_t getChangeCount() const noexcept { return changes.load (std::memory_order_acquire); }
    /** RT or CT: copies the published step list into `into`, within its
        capacity (or reservedSteps): never allocates for a voice's storage,
        never frees, takes no lock. */
    void copyStepsInto (std::vector<double>& into) const noexcept;

    // Getters RT, CT; setters CT, each advancing the change count.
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
    /** CT: the (quantised) value of one step, as a voice plays it; 0.0 past the end. */
    double stepValue (std::uint64_t index) const;

    /** RT, CT: a step's value as played: rounded (half away from zero) to a
        grid of `quantize` divisions when quantisation is on and the grid has any. */
    static double quantised (double step, bool quantizeEnabled, std::uint64_t divisions) noexcept;

    /** `lfo` element without its `num` attribute (the zone writer adds it). */
    void writeXml (Persistence::ElementWriter& writer, const Persistence::ExtraAttribute& attribute) const;
    void writeXml (Persistence::ElementWriter& writer) const;
    xmlNode* toXml() const;
    static std::unique_ptr<LfoSettings> fromXml (const xmlNode* element);

private:
    struct StepList
    {
        std::vector<double> values;
    };

    /** CT: publishes a new list and frees the previous one once no reader is left. */
    void publish (std::unique_ptr<StepList> list);
    void copyScalarSettingsFrom (const LfoSettings& other) noexcept;
    /** CT: after an edit, so that a copy that sees the new count sees the edit. */
    void noteChange() noexcept { changes.fetch_add (1, std::memory_order_release); }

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
    Relaxed<bool> quantizeenabled { false };
    Relaxed<std::uint64_t> quantize { 12 };
    std::atomic<StepList*> steps;              // owned; swapped whole by publish()
    mutable std::atomic<int> readers { 0 };    // copies from steps in progress
    std::atomic<std::uint64_t> changes { 0 };   // advanced after every edit
};

} // namespace SamplerEngine
