/*
 * Runs a linear attack, decay, sustain and release envelope whose level lies in value and whose
 * position lies in stage. trigger() starts it, noteOff() sends it to release, and each step() call
 * advances the current stage by one time slice. A stage that reaches its target clips there, and
 * the next stage begins with the following call.
 */
#include "engine/Envelope.h"

#include <algorithm>

namespace SamplerEngine
{

// Leaves value and stage alone, so an envelope that is already running carries on from its present
// level under the new settings.
void Envelope::copySettingsFrom (const Envelope& other) noexcept
{
    attack = other.attack;
    decay = other.decay;
    sustain = other.sustain;
    release = other.release;
}

void Envelope::trigger() noexcept
{
    value = 0.0;
    stage = EnvelopeStage::Attack;
}

void Envelope::noteOff() noexcept
{
    // Release can begin from attack, decay or sustain and falls from the level reached so far.
    // Finished and Idle are left out so that a late note-off cannot set a silent envelope running
    // again.
    if (stage != EnvelopeStage::Finished && stage != EnvelopeStage::Idle)
        stage = EnvelopeStage::Release;
}

double Envelope::segmentTime (double knob) noexcept
{
    // The square gives fine control over short times: a knob of 0.5 gives 2.5 seconds and 0.1
    // gives 0.1 seconds.
    const auto c = std::clamp (knob, 0.0, 1.0);
    return 10.0 * c * c;
}

// Every segment moves one full scale per segmentTime() seconds, whatever level
// it starts from. A knob of exactly 0 jumps; a negative knob gives an infinite
// increment, which lands in the same place.
void Envelope::step (double dtSeconds) noexcept
{
    switch (stage)
    {
        case EnvelopeStage::Attack:
        {
            // One read into a local makes the zero test and the division use the same knob value.
            // With a knob of 0.5 and steps of 0.01 seconds, value rises by 0.004 a step and takes
            // about 250 steps to reach 1.
            const double knob = attack;
            value = knob == 0.0 ? 1.0 : value + dtSeconds / segmentTime (knob);
            if (value >= 1.0)
            {
                value = 1.0;
                stage = EnvelopeStage::Decay;
            }
            break;
        }
        case EnvelopeStage::Decay:
        {
            const double knob = decay;
            const double level = sustain;
            value = knob == 0.0 ? level : value - dtSeconds / segmentTime (knob);
            // This also holds when the sustain setting has been raised above the falling value:
            // the level then jumps up to it and the decay ends.
            if (value <= level)
            {
                value = level;
                stage = EnvelopeStage::Sustain;
            }
            break;
        }
        case EnvelopeStage::Sustain:
            // Read again at each step, so a changed sustain setting is heard while the note is
            // held.
            value = sustain;
            break;
        case EnvelopeStage::Release:
        {
            const double knob = release;
            value = knob == 0.0 ? 0.0 : value - dtSeconds / segmentTime (knob);
            if (value <= 0.0)
            {
                value = 0.0;
                stage = EnvelopeStage::Finished;
            }
            break;
        }
        case EnvelopeStage::Finished:
        case EnvelopeStage::Idle:
        default:
            break;
    }
}

} // namespace SamplerEngine
