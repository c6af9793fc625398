// The voice's control-rate work: the modulation evaluation.

#include "engine/voice/Voice.h"

#include "engine/zone/ModMatrix.h"
#include "engine/voice/ChannelState.h"
#include "engine/zone/Zone.h"

// After the headers it expects.
#include "engine/voice/VoiceEvaluation.inl"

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
            present[slot] = true;
        }

        bool has (ModDestination destination) const noexcept { return present[static_cast<std::size_t> (destination)]; }
        /** The sum, or 0 when it is not a number (inf - inf, inf × 0 among huge amounts). */
        double get (ModDestination destination) const noexcept
        {
            const double value = sum[static_cast<std::size_t> (destination)];
            return std::isnan (value) ? 0.0 : value;
        }
    };
}

void Voice::listRoutedSlots (const ModMatrix& matrix, std::uint64_t changes) noexcept
{
    routed.matrix = &matrix;
    routed.changes = changes;
    routed.count = 0;
    routed.whole = matrix.getNumSlots() > RoutedSlots::capacity;
    for (std::size_t i = 0; i < matrix.getNumSlots() && ! routed.whole; ++i)
    {
        const auto* slot = matrix.getSlot (i);
        if (slot != nullptr && slot->isEnabled() && slot->getSource() != ModSource::None
            && slot->getDestination() != ModDestination::None)
            routed.index[routed.count++] = static_cast<std::uint8_t> (i);
    }
}

bool Voice::evaluateModulation (double sampleRate, double tempo) noexcept
{
    return evaluateInline (sampleRate, tempo);
}

void Voice::sumRoutedSlots (const ModMatrix& matrix) noexcept
{
    DestinationSums sums;

    const auto numListed = routed.whole ? matrix.getNumSlots() : routed.count;
    for (std::size_t n = 0; n < numListed; ++n)
    {
        // The listed slots' settings are read live, as every slot's are.
        const auto* slot = matrix.getSlot (routed.whole ? n : routed.index[n]);
        if (slot == nullptr || ! slot->isEnabled())
            continue;

        const auto source = slot->getSource();
        const auto destination = slot->getDestination();
        if (source == ModSource::None || destination == ModDestination::None)
            continue;

        const double s = modulationSource (source, 0.0);
        const double m = modulationSource (slot->getModificator(), 1.0);
        const double v = (m * s) * slot->getAmount();
        sums.add (destination, applyModMathFunction (slot->getMathFunction(), v));
    }

    if (sums.has (ModDestination::FilterCutoff))
        filter.setCutoffMod (sums.get (ModDestination::FilterCutoff));
    if (sums.has (ModDestination::FilterResonance))
        filter.setResonanceMod (sums.get (ModDestination::FilterResonance));
    if (sums.has (ModDestination::Pitch))
        pitchMod = sums.get (ModDestination::Pitch);
    if (sums.has (ModDestination::Pan))
        panMod = sums.get (ModDestination::Pan);
    if (sums.has (ModDestination::Amp))
        ampMod = sums.get (ModDestination::Amp);
}

double Voice::modulationSource (ModSource source, double defaultValue) const noexcept
{
    switch (source)
    {
        case ModSource::AEG:            return aeg.getValue();
        case ModSource::EG2:            return eg2.getValue();
        case ModSource::Velocity:       return velocity / 127.0;
        case ModSource::AbsNote:        return note / 127.0;
        case ModSource::RelNote:        return relativeNote();
        case ModSource::LFO1:
        case ModSource::LFO2:
        case ModSource::LFO3:
        {
            const auto index = static_cast<std::size_t> (static_cast<std::int32_t> (source) - static_cast<std::int32_t> (ModSource::LFO1));
            const auto* lfo = getLfo (index);
            return lfo != nullptr ? lfo->getValue() : defaultValue;
        }
        case ModSource::ModWheel:       return channel != nullptr ? channel->modWheel : 0.0;
        case ModSource::RandomPositive: return (randomValue + 1.0) * 0.5;
        case ModSource::RandomBipolar:  return randomValue;
        case ModSource::Gate:           return gate ? 1.0 : 0.0;
        case ModSource::IsWithinLoop:   return withinLoop();
        case ModSource::None:
        default:                        return defaultValue;
    }
}

double Voice::relativeNote() const noexcept
{
    const double lowest = zone->getMinNote();
    const double highest = zone->getMaxNote();
    // A one-key zone has no span to measure against: it sits at the bottom.
    if (highest == lowest)
        return 0.0;
    return 2.0 * (note - lowest) / (highest - lowest);
}

double Voice::withinLoop() const noexcept
{
    const auto* wave = zone->getWave();
    if (wave == nullptr)
        return 0.0;
    const double loopStart = wave->getLoopStart();
    const double loopEnd = wave->getLoopEnd();
    return loopStart <= position && position < loopEnd ? 1.0 : 0.0;
}

} // namespace SamplerEngine
