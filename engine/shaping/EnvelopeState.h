#pragma once

#include "engine/shaping/EnvelopeSettings.h"

#include <cstdint>

namespace SamplerEngine
{

enum class EnvelopeStage : std::int32_t
{
    Attack = 1,
    Decay = 2,
    Sustain = 3,
    Release = 4,
    Finished = 5,
    Idle = 6
};

/** A voice's running attack-decay-sustain-release contour: linear segments
    whose slope is one full scale per T seconds, with T = 10 * clamp(knob, 0, 1)^2.
    Stepped once per 128 output samples by the modulation evaluation.

    It runs on a plain copy of its zone's EnvelopeSettings, taken at voice
    start and again at every block start, so an edit reaches a sounding voice
    at its next block. RT: only the thread rendering the voice touches it. */
class EnvelopeState
{
public:
    /** Stage Idle, value 0, the settings a new record has. */
    EnvelopeState() noexcept = default;

    /** Takes attack, decay, sustain and release; value and stage stay. */
    void copySettingsFrom (const EnvelopeSettings& settings) noexcept { values = settings.getValues(); }
    /** The default settings (a zone without this envelope); value and stage stay. */
    void useDefaultSettings() noexcept { values = {}; }

    void trigger() noexcept;                // value 0, stage Attack
    void noteOff() noexcept;                // to Release unless Finished or Idle
    void step (double dtSeconds) noexcept
    {
        // A held note spends its time in the sustain, which only holds the level.
        if (stage == EnvelopeStage::Sustain)
            value = values.sustain;
        else
            stepSegment (dtSeconds);
    }

    double getValue() const noexcept { return value; }
    EnvelopeStage getStage() const noexcept { return stage; }
    bool isFinished() const noexcept { return stage == EnvelopeStage::Finished; }
    /** The settings it runs on (as of the last copy). */
    const EnvelopeSettings::Values& getSettings() const noexcept { return values; }

    /** RT, CT. Segment time in seconds for a time knob: 10 * c^2, c = knob clamped to [0, 1]. */
    static double segmentTime (double knob) noexcept;

private:
    /** step in any stage (the sustain's included). */
    void stepSegment (double dtSeconds) noexcept;

    double value = 0.0;
    EnvelopeStage stage = EnvelopeStage::Idle;
    EnvelopeSettings::Values values;
};

} // namespace SamplerEngine
