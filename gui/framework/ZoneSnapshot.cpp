#include "gui/framework/ZoneSnapshot.h"

#include "gui/framework/EditorContext.h"

namespace SamplerGUI
{

namespace
{
    /** Calls the setter when the zone's value differs from the one to restore. */
    template <typename Value, typename Set>
    void restore (const Value& current, const Value& wanted, Set&& set)
    {
        if (! (current == wanted))
            set (wanted);
    }
}

ZoneSnapshot::ZoneSnapshot (const SamplerEngine::Zone& zone)
    : name (zone.getName()),
      outputBus (zone.getOutputBus()),
      baseNote (zone.getBaseNote()),
      minNote (zone.getMinNote()),
      maxNote (zone.getMaxNote()),
      minVelocity (zone.getMinVelocity()),
      maxVelocity (zone.getMaxVelocity()),
      layer (zone.getLayer()),
      playMode (zone.getPlayMode()),
      detune (zone.getDetune()),
      pan (zone.getPan()),
      gain (zone.getGain()),
      keyTrack (zone.getKeyTrack()),
      pitchBendRange (zone.getPitchBendRange()),
      reverse (zone.isReverse()),
      sequenceLength (zone.getSequenceLength()),
      sequencePosition (zone.getSequencePosition()),
      chokeGroup (zone.getChokeGroup()),
      offBy (zone.getOffBy()),
      fadeInLow (zone.getFadeInLow()),
      fadeInHigh (zone.getFadeInHigh()),
      fadeOutLow (zone.getFadeOutLow()),
      fadeOutHigh (zone.getFadeOutHigh()),
      randomLow (zone.getRandomLow()),
      randomHigh (zone.getRandomHigh()),
      trigger (zone.getTrigger()),
      crossfadeCurve (zone.getCrossfadeCurve()),
      interpolation (zone.getInterpolation())
{
    const auto readEnvelope = [] (const auto* envelope) {
        EnvelopeValues values;
        if (envelope != nullptr)
            values = { true, envelope->getAttack(), envelope->getDecay(), envelope->getSustain(), envelope->getRelease() };
        return values;
    };
    aeg = readEnvelope (zone.getAEG());
    eg2 = readEnvelope (zone.getEG2());

    if (const auto* zoneFilter = zone.getFilter())
        filter = { true, zoneFilter->getType(), zoneFilter->getCutoff(), zoneFilter->getResonance() };

    for (std::size_t i = 0; i < zone.getNumLfos(); ++i)
    {
        LfoValues values;
        if (const auto* lfo = zone.getLfo (i))
        {
            values.waveform = lfo->getWaveform();
            values.frequency = lfo->getFrequency();
            values.syncBeats = lfo->getSyncBeats();
            values.delaySecs = lfo->getDelaySecs();
            values.delayBeats = lfo->getDelayBeats();
            values.fadeInSecs = lfo->getFadeInSecs();
            values.fadeInBeats = lfo->getFadeInBeats();
            values.sync = lfo->isSyncEnabled();
            values.delaySync = lfo->isDelaySyncEnabled();
            values.fadeInSync = lfo->isFadeInSyncEnabled();
            values.once = lfo->isOnceEnabled();
            values.randomPhase = lfo->isRandomPhaseEnabled();
            values.quantizeOn = lfo->isQuantizeEnabled();
            values.quantize = lfo->getQuantize();
            values.steps = lfo->getSteps();
        }
        lfos.push_back (std::move (values));
    }

    if (const auto* matrix = zone.getModMatrix())
        for (std::size_t i = 0; i < matrix->getNumSlots(); ++i)
            if (const auto* slot = matrix->getSlot (i))
                slots.push_back ({ slot->isEnabled(), slot->getSource(), slot->getModificator(), slot->getDestination(),
                                   slot->getMathFunction(), slot->getAmount() });

    if (const auto* wave = zone.getWave())
        loop = { true, wave->getLoopStart(), wave->getLoopEnd() };
}

std::size_t ZoneSnapshot::getSize() const noexcept
{
    std::size_t size = sizeof (*this) + name.size() + slots.size() * sizeof (SlotValues);
    for (const auto& lfo : lfos)
        size += sizeof (lfo) + lfo.steps.size() * sizeof (double);
    return size;
}

void ZoneSnapshot::applyTo (SamplerEngine::Zone& zone, EditorContext& context) const
{
    if (zone.getName() != name)
        context.renameZone (zone, name);
    restore (zone.getOutputBus(), outputBus, [&] (auto v) { zone.setOutputBus (v); });
    restore (zone.getBaseNote(), baseNote, [&] (auto v) { zone.setBaseNote (v); });
    restore (zone.getMinNote(), minNote, [&] (auto v) { zone.setMinNote (v); });
    restore (zone.getMaxNote(), maxNote, [&] (auto v) { zone.setMaxNote (v); });
    restore (zone.getMinVelocity(), minVelocity, [&] (auto v) { zone.setMinVelocity (v); });
    restore (zone.getMaxVelocity(), maxVelocity, [&] (auto v) { zone.setMaxVelocity (v); });
    restore (zone.getLayer(), layer, [&] (auto v) { zone.setLayer (v); });
    restore (zone.getPlayMode(), playMode, [&] (auto v) { zone.setPlayMode (v); });
    restore (zone.getDetune(), detune, [&] (auto v) { zone.setDetune (v); });
    restore (zone.getPan(), pan, [&] (auto v) { zone.setPan (v); });
    restore (zone.getGain(), gain, [&] (auto v) { zone.setGain (v); });
    restore (zone.getKeyTrack(), keyTrack, [&] (auto v) { zone.setKeyTrack (v); });
    restore (zone.getPitchBendRange(), pitchBendRange, [&] (auto v) { zone.setPitchBendRange (v); });
    restore (zone.isReverse(), reverse, [&] (auto v) { zone.setReverse (v); });
    restore (zone.getSequenceLength(), sequenceLength, [&] (auto v) { zone.setSequenceLength (v); });
    restore (zone.getSequencePosition(), sequencePosition, [&] (auto v) { zone.setSequencePosition (v); });
    restore (zone.getChokeGroup(), chokeGroup, [&] (auto v) { zone.setChokeGroup (v); });
    restore (zone.getOffBy(), offBy, [&] (auto v) { zone.setOffBy (v); });
    restore (zone.getFadeInLow(), fadeInLow, [&] (auto v) { zone.setFadeInLow (v); });
    restore (zone.getFadeInHigh(), fadeInHigh, [&] (auto v) { zone.setFadeInHigh (v); });
    restore (zone.getFadeOutLow(), fadeOutLow, [&] (auto v) { zone.setFadeOutLow (v); });
    restore (zone.getFadeOutHigh(), fadeOutHigh, [&] (auto v) { zone.setFadeOutHigh (v); });
    restore (zone.getRandomLow(), randomLow, [&] (auto v) { zone.setRandomLow (v); });
    restore (zone.getRandomHigh(), randomHigh, [&] (auto v) { zone.setRandomHigh (v); });
    restore (zone.getTrigger(), trigger, [&] (auto v) { zone.setTrigger (v); });
    restore (zone.getCrossfadeCurve(), crossfadeCurve, [&] (auto v) { zone.setCrossfadeCurve (v); });
    restore (zone.getInterpolation(), interpolation, [&] (auto v) { zone.setInterpolation (v); });

    const auto writeEnvelope = [] (auto* envelope, const EnvelopeValues& values) {
        if (envelope == nullptr || ! values.present)
            return;
        restore (envelope->getAttack(), values.attack, [&] (double v) { envelope->setAttack (v); });
        restore (envelope->getDecay(), values.decay, [&] (double v) { envelope->setDecay (v); });
        restore (envelope->getSustain(), values.sustain, [&] (double v) { envelope->setSustain (v); });
        restore (envelope->getRelease(), values.release, [&] (double v) { envelope->setRelease (v); });
    };
    writeEnvelope (zone.getAEG(), aeg);
    writeEnvelope (zone.getEG2(), eg2);

    if (auto* zoneFilter = zone.getFilter(); zoneFilter != nullptr && filter.present)
    {
        restore (zoneFilter->getType(), filter.type, [&] (auto v) { zoneFilter->setType (v); });
        restore (zoneFilter->getCutoff(), filter.cutoff, [&] (double v) { zoneFilter->setCutoff (v); });
        restore (zoneFilter->getResonance(), filter.resonance, [&] (double v) { zoneFilter->setResonance (v); });
    }

    for (std::size_t i = 0; i < lfos.size(); ++i)
    {
        auto* lfo = zone.getLfo (i);
        if (lfo == nullptr)
            continue;
        const auto& values = lfos[i];
        restore (lfo->getWaveform(), values.waveform, [&] (auto v) { lfo->setWaveform (v); });
        restore (lfo->getFrequency(), values.frequency, [&] (double v) { lfo->setFrequency (v); });
        restore (lfo->getSyncBeats(), values.syncBeats, [&] (double v) { lfo->setSyncBeats (v); });
        restore (lfo->getDelaySecs(), values.delaySecs, [&] (double v) { lfo->setDelaySecs (v); });
        restore (lfo->getDelayBeats(), values.delayBeats, [&] (double v) { lfo->setDelayBeats (v); });
        restore (lfo->getFadeInSecs(), values.fadeInSecs, [&] (double v) { lfo->setFadeInSecs (v); });
        restore (lfo->getFadeInBeats(), values.fadeInBeats, [&] (double v) { lfo->setFadeInBeats (v); });
        restore (lfo->isSyncEnabled(), values.sync, [&] (bool v) { lfo->setSyncEnabled (v); });
        restore (lfo->isDelaySyncEnabled(), values.delaySync, [&] (bool v) { lfo->setDelaySyncEnabled (v); });
        restore (lfo->isFadeInSyncEnabled(), values.fadeInSync, [&] (bool v) { lfo->setFadeInSyncEnabled (v); });
        restore (lfo->isOnceEnabled(), values.once, [&] (bool v) { lfo->setOnceEnabled (v); });
        restore (lfo->isRandomPhaseEnabled(), values.randomPhase, [&] (bool v) { lfo->setRandomPhaseEnabled (v); });
        restore (lfo->isQuantizeEnabled(), values.quantizeOn, [&] (bool v) { lfo->setQuantizeEnabled (v); });
        restore (lfo->getQuantize(), values.quantize, [&] (std::uint64_t v) { lfo->setQuantize (v); });
        // The step list is swapped whole (built here, before the swap), as the step editor does.
        restore (lfo->getSteps(), values.steps, [&] (const std::vector<double>& v) { lfo->setSteps (v); });
    }

    if (auto* matrix = zone.getModMatrix())
    {
        for (std::size_t i = 0; i < slots.size(); ++i)
        {
            auto* slot = matrix->getSlot (i);
            if (slot == nullptr)
                continue;
            const auto& values = slots[i];
            restore (slot->isEnabled(), values.enabled, [&] (bool v) { slot->setEnabled (v); });
            restore (slot->getSource(), values.source, [&] (auto v) { slot->setSource (v); });
            restore (slot->getModificator(), values.modificator, [&] (auto v) { slot->setModificator (v); });
            restore (slot->getDestination(), values.destination, [&] (auto v) { slot->setDestination (v); });
            restore (slot->getMathFunction(), values.mathFunction, [&] (auto v) { slot->setMathFunction (v); });
            restore (slot->getAmount(), values.amount, [&] (double v) { slot->setAmount (v); });
        }
    }

    if (auto* wave = zone.getWave(); wave != nullptr && loop.present)
    {
        // Voices read the points while they change: stored in the order that
        // never shows them a loop whose end lies before its start.
        if (loop.end >= wave->getLoopStart())
        {
            restore (wave->getLoopEnd(), loop.end, [&] (std::uint32_t v) { wave->setLoopEnd (v); });
            restore (wave->getLoopStart(), loop.start, [&] (std::uint32_t v) { wave->setLoopStart (v); });
        }
        else
        {
            restore (wave->getLoopStart(), loop.start, [&] (std::uint32_t v) { wave->setLoopStart (v); });
            restore (wave->getLoopEnd(), loop.end, [&] (std::uint32_t v) { wave->setLoopEnd (v); });
        }
    }
}

} // namespace SamplerGUI
