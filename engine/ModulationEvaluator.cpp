/*
 * Turns a voice's modulation slots into one value per destination at control rate. A pass
 * multiplies, shapes and sums the slots in a local table, writes the sums to the voice, and lastly
 * moves the envelopes and LFOs forward. The voice must have a zone before the first call, as the
 * zone supplies the slots, the key range and the wave.
 */
#include "engine/ModulationEvaluator.h"

#include "engine/ModMatrix.h"
#include "engine/Part.h"
#include "engine/Voice.h"
#include "engine/Zone.h"

#include <array>
#include <cmath>

namespace SamplerEngine
{

namespace
{
    // Destinations are numbered from 1 (None); the table is indexed by that number.
    constexpr auto firstWrittenDestination = static_cast<std::int32_t> (ModDestination::FilterCutoff);
    constexpr auto lastWrittenDestination = static_cast<std::int32_t> (ModDestination::Amp);

    /** The per-evaluation sum of every destination some enabled slot targets. */
    struct DestinationSums
    {
        std::array<double, lastWrittenDestination + 1> sum {};
        std::array<bool, lastWrittenDestination + 1> present {};

        void add (ModDestination destination, double value) noexcept
        {
            const auto index = static_cast<std::int32_t> (destination);
            // Higher numbers are summed but written nowhere: no need to keep them.
            if (index < firstWrittenDestination || index > lastWrittenDestination)
                return;
            const auto slot = static_cast<std::size_t> (index);
            sum[slot] = present[slot] ? sum[slot] + value : value;
            // Kept apart from the sum, so a slot that yields 0 still counts as a write while an
            // untargeted destination does not.
            present[slot] = true;
        }

        // Unlike add, the lookups do not check the range: ask only for destinations from
        // FilterCutoff to Amp.
        bool has (ModDestination destination) const noexcept { return present[static_cast<std::size_t> (destination)]; }
        /** The sum, or 0 when it is not a number (inf - inf, inf × 0 among huge amounts). */
        double get (ModDestination destination) const noexcept
        {
            const double value = sum[static_cast<std::size_t> (destination)];
            return std::isnan (value) ? 0.0 : value;
        }
    };
}

bool ModulationEvaluator::evaluate (Voice& voice, double sampleRate, double tempo) noexcept
{
    // Unsigned, so the count wraps after 2^32 samples without breaking the cadence.
    const auto counter = static_cast<std::uint32_t> (voice.controlCounter);
    voice.controlCounter = static_cast<std::int32_t> (counter + 1);

    // Counts 0, 128, 256 and so on evaluate; the wrap is seamless because 2^32 is a multiple of
    // 128.
    if (counter % controlInterval != 0)
        return false;

    // Routing reads the generators before they move, so a pass uses the values left by the pass
    // 128 samples earlier.
    routeSlots (voice);
    stepGenerators (voice, sampleRate, tempo);
    return true;
}

void ModulationEvaluator::routeSlots (Voice& voice) noexcept
{
    const auto* matrix = voice.zone->getModMatrix();
    if (matrix == nullptr)
        return;

    DestinationSums sums;

    for (std::size_t i = 0; i < matrix->getNumSlots(); ++i)
    {
        const auto* slot = matrix->getSlot (i);
        if (slot == nullptr || ! slot->isEnabled())
            continue;

        const auto source = slot->getSource();
        const auto destination = slot->getDestination();
        if (source == ModSource::None || destination == ModDestination::None)
            continue;

        // A missing source counts as 0 but a missing modificator as 1, which leaves the source
        // unscaled: source 0.5 and amount 0.4 give (1 × 0.5) × 0.4 = 0.2, which then goes through
        // the math function.
        const double s = sourceValue (voice, source, 0.0);
        const double m = sourceValue (voice, slot->getModificator(), 1.0);
        const double v = (m * s) * slot->getAmount();
        sums.add (destination, applyModMathFunction (slot->getMathFunction(), v));
    }

    // A destination no active slot targets keeps its present value in the voice; it is not set
    // back to 0.
    if (sums.has (ModDestination::FilterCutoff))
        voice.filter.setCutoffMod (sums.get (ModDestination::FilterCutoff));
    if (sums.has (ModDestination::FilterResonance))
        voice.filter.setResonanceMod (sums.get (ModDestination::FilterResonance));
    if (sums.has (ModDestination::Pitch))
        voice.pitchMod = sums.get (ModDestination::Pitch);
    if (sums.has (ModDestination::Pan))
        voice.panMod = sums.get (ModDestination::Pan);
    if (sums.has (ModDestination::Amp))
        voice.ampMod = sums.get (ModDestination::Amp);
}

void ModulationEvaluator::stepGenerators (Voice& voice, double sampleRate, double tempo) noexcept
{
    // One step covers the whole gap to the next pass: 128 samples at 48000 Hz are about 2.67 ms.
    const double dtSeconds = static_cast<double> (controlInterval) / sampleRate;

    voice.aeg.step (dtSeconds);
    voice.eg2.step (dtSeconds);

    for (std::size_t i = 0; i < voice.numLfos; ++i)
        if (auto* lfo = voice.getLfo (i))
            lfo->step (dtSeconds, tempo);
}

double ModulationEvaluator::sourceValue (const Voice& voice, ModSource source, double defaultValue) noexcept
{
    switch (source)
    {
        case ModSource::AEG:            return voice.aeg.getValue();
        case ModSource::EG2:            return voice.eg2.getValue();
        case ModSource::Velocity:       return voice.velocity / 127.0;
        case ModSource::AbsNote:        return voice.note / 127.0;
        case ModSource::RelNote:        return relativeNote (voice);
        case ModSource::LFO1:
        case ModSource::LFO2:
        case ModSource::LFO3:
        {
            // Needs the LFO sources numbered in a row: LFO3 then gives index 2.
            const auto index = static_cast<std::size_t> (static_cast<std::int32_t> (source) - static_cast<std::int32_t> (ModSource::LFO1));
            const auto* lfo = voice.getLfo (index);
            return lfo != nullptr ? lfo->getValue() : defaultValue;
        }
        // Without a part this is 0 whatever the default, so as a modificator it zeroes the
        // product.
        case ModSource::ModWheel:       return voice.part != nullptr ? voice.part->getModWheel() : 0.0;
        case ModSource::RandomPositive: return (voice.randomValue + 1.0) * 0.5;
        case ModSource::RandomBipolar:  return voice.randomValue;
        case ModSource::Gate:           return voice.gate ? 1.0 : 0.0;
        case ModSource::IsWithinLoop:   return withinLoop (voice);
        case ModSource::None:
        default:                        return defaultValue;
    }
}

double ModulationEvaluator::relativeNote (const Voice& voice) noexcept
{
    const double lowest = voice.zone->getMinNote();
    const double highest = voice.zone->getMaxNote();
    // A one-key zone has no span to measure against: it sits at the bottom.
    if (highest == lowest)
        return 0.0;
    // Runs from 0 at the lowest key to 2 at the highest: in a zone from 36 to 60, note 48 gives 2
    // × 12 / 24 = 1.
    return 2.0 * (voice.note - lowest) / (highest - lowest);
}

double ModulationEvaluator::withinLoop (const Voice& voice) noexcept
{
    const auto* wave = voice.zone->getWave();
    if (wave == nullptr)
        return 0.0;
    const double loopStart = wave->getLoopStart();
    const double loopEnd = wave->getLoopEnd();
    // The end is exclusive: with a loop from 100 to 200, position 199.5 gives 1 and 200 gives 0.
    // The wave's looped flag is not consulted.
    return loopStart <= voice.position && voice.position < loopEnd ? 1.0 : 0.0;
}

} // namespace SamplerEngine
