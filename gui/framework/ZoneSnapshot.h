#pragma once

#include "engine/zone/ModTypes.h"
#include "engine/zone/Zone.h"

#include <cstdint>
#include <string>
#include <vector>

namespace SamplerGUI
{

class EditorContext;

/** Every setting of a zone the editor can change, as plain values: what the
    edit history keeps of a zone before and after an edit. Taking one reads the
    zone; applying one writes back only the settings that differ, through the
    zone's own setters (the name through EditorContext::renameZone), so an undo
    restores exactly the values the zone had and a sounding voice sees only
    the settings that change. The wave's samples are not part of it: the
    editor never changes them. Both run under the editor's access. */
class ZoneSnapshot
{
public:
    explicit ZoneSnapshot (const SamplerEngine::Zone& zone);

    void applyTo (SamplerEngine::Zone& zone, EditorContext& context) const;

    /** A rough count of the bytes it holds (the history's size). */
    std::size_t getSize() const noexcept;

    bool operator== (const ZoneSnapshot&) const = default;

private:
    struct EnvelopeValues
    {
        bool present = false;
        double attack = 0.0, decay = 0.0, sustain = 0.0, release = 0.0;
        bool operator== (const EnvelopeValues&) const = default;
    };

    struct FilterValues
    {
        bool present = false;
        SamplerEngine::FilterType type {};
        double cutoff = 0.0, resonance = 0.0;
        bool operator== (const FilterValues&) const = default;
    };

    struct LfoValues
    {
        SamplerEngine::LfoWaveform waveform {};
        double frequency = 0.0, syncBeats = 0.0, delaySecs = 0.0, delayBeats = 0.0, fadeInSecs = 0.0, fadeInBeats = 0.0;
        bool sync = false, delaySync = false, fadeInSync = false, once = false, randomPhase = false, quantizeOn = false;
        std::uint64_t quantize = 0;
        std::vector<double> steps;
        bool operator== (const LfoValues&) const = default;
    };

    struct SlotValues
    {
        bool enabled = false;
        SamplerEngine::ModSource source {}, modificator {};
        SamplerEngine::ModDestination destination {};
        SamplerEngine::ModMathFunction mathFunction {};
        double amount = 0.0;
        bool operator== (const SlotValues&) const = default;
    };

    struct LoopValues
    {
        bool present = false;
        std::uint32_t start = 0, end = 0;
        bool operator== (const LoopValues&) const = default;
    };

    std::string name;
    std::int32_t outputBus, baseNote, minNote, maxNote, minVelocity, maxVelocity, layer;
    SamplerEngine::PlayMode playMode;
    float detune, pan, gain, keyTrack, pitchBendRange;
    bool reverse;
    std::int32_t sequenceLength, sequencePosition, chokeGroup, offBy, fadeInLow, fadeInHigh, fadeOutLow, fadeOutHigh;
    float randomLow, randomHigh;
    SamplerEngine::Trigger trigger;
    SamplerEngine::CrossfadeCurve crossfadeCurve;
    SamplerEngine::Interpolation interpolation;
    EnvelopeValues aeg, eg2;
    FilterValues filter;
    std::vector<LfoValues> lfos;
    std::vector<SlotValues> slots;
    LoopValues loop;
};

} // namespace SamplerGUI
