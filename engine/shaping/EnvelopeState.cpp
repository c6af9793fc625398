#include "engine/shaping/EnvelopeState.h"

#include <algorithm>

namespace SamplerEngine
{

void EnvelopeState::trigger() noexcept
{
    value = 0.0;
    stage = EnvelopeStage::Attack;
}

void EnvelopeState::noteOff() noexcept
{
    if (stage != EnvelopeStage::Finished && stage != EnvelopeStage::Idle)
        stage = EnvelopeStage::Release;
}

double EnvelopeState::segmentTime (double knob) noexcept
{
    // The law's order, 10 × (c²): (10 × c) × c differs in the last bit for many knobs.
    const auto c = std::clamp (knob, 0.0, 1.0);
    return 10.0 * (c * c);
}

// Every segment moves one full scale per segmentTime() seconds, whatever level
// it starts from. A knob of exactly 0 jumps; a negative knob gives an infinite
// increment, which lands in the same place.
void EnvelopeState::stepSegment (double dtSeconds) noexcept
{
    switch (stage)
    {
        case EnvelopeStage::Attack:
        {
            const double knob = values.attack;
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
            const double knob = values.decay;
            const double level = values.sustain;
            value = knob == 0.0 ? level : value - dtSeconds / segmentTime (knob);
            if (value <= level)
            {
                value = level;
                stage = EnvelopeStage::Sustain;
            }
            break;
        }
        case EnvelopeStage::Sustain:
            value = values.sustain;
            break;
        case EnvelopeStage::Release:
        {
            const double knob = values.release;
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
