#pragma once

#include "engine/core/Relaxed.h"
#include "persistence/XmlFwd.h"

#include <cstdint>
#include <memory>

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

/** Attack-decay-sustain-release contour: linear segments whose slope is one
    full scale per T seconds, with T = 10 * clamp(knob, 0, 1)^2. Stepped once
    per 128 output samples by the modulation evaluation.

    A zone owns two envelopes that only hold settings (they stay Idle); each
    voice runs its own copies. The four settings are written on the message
    thread and read on the audio thread, so they are relaxed atomics; value and
    stage are only ever touched by the thread running the voice. */
class Envelope
{
public:
    // RT, CT (a voice copies its zone's envelope at note-on).
    Envelope() noexcept = default;
    Envelope (const Envelope&) noexcept = default;            // all six fields
    Envelope& operator= (const Envelope&) noexcept = default;

    /** RT: attack, decay, sustain, release; value and stage stay. */
    void copySettingsFrom (const Envelope& other) noexcept;

    // RT: a voice's own copy runs.
    void trigger() noexcept;                // value 0, stage Attack
    void noteOff() noexcept;                // to Release unless Finished or Idle
    void step (double dtSeconds) noexcept;

    // RT: the running state of a voice's copy.
    double getValue() const noexcept { return value; }
    EnvelopeStage getStage() const noexcept { return stage; }
    bool isFinished() const noexcept { return stage == EnvelopeStage::Finished; }

    // Settings. Getters RT, CT; setters CT.
    double getAttack() const noexcept { return attack; }
    double getDecay() const noexcept { return decay; }
    double getSustain() const noexcept { return sustain; }
    double getRelease() const noexcept { return release; }
    void setAttack (double v) noexcept { attack = v; }
    void setDecay (double v) noexcept { decay = v; }
    void setSustain (double v) noexcept { sustain = v; }
    void setRelease (double v) noexcept { release = v; }

    /** RT, CT. Segment time in seconds for a time knob: 10 * c^2, c = knob clamped to [0, 1]. */
    static double segmentTime (double knob) noexcept;

    /** CT: `envelope` element without its `type` attribute (the zone writer adds it). */
    xmlNode* toXml() const;
    /** CT: none when the element is not an `envelope`; throws Persistence::ParseError for a bad number. */
    static std::unique_ptr<Envelope> fromXml (const xmlNode* element);

private:
    double value = 0.0;
    EnvelopeStage stage = EnvelopeStage::Idle;
    Relaxed<double> attack { 0.0 };
    Relaxed<double> decay { 0.0 };
    Relaxed<double> sustain { 1.0 };
    Relaxed<double> release { 0.0 };
};

} // namespace SamplerEngine
