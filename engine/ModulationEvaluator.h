#pragma once

#include "engine/ModTypes.h"

#include <cstdint>

namespace SamplerEngine
{

class Voice;

/** The control-rate work of a voice: once every 128 output samples it routes
    the zone's modulation slots into the voice's pitch, pan, amplitude and
    filter modulation, then steps the voice's envelopes and LFOs.

    It keeps no state of its own: the counter and the destination values live
    in the voice. Runs on the audio thread; the zone's slots are read live. */
class ModulationEvaluator
{
public:
    /** Output samples between two evaluations. */
    static constexpr std::uint32_t controlInterval = 128;

    /** RT, once before every output sample of the voice: counts the sample and,
        on the first sample and every controlInterval samples after it, does
        the evaluation. True when an evaluation took place. */
    static bool evaluate (Voice& voice, double sampleRate, double tempo) noexcept;

    /** The current value of a modulation source of the voice; defaultValue for
        None and for any value outside the sources. */
    static double sourceValue (const Voice& voice, ModSource source, double defaultValue) noexcept;

private:
    static void routeSlots (Voice& voice) noexcept;
    static void stepGenerators (Voice& voice, double sampleRate, double tempo) noexcept;
    static double relativeNote (const Voice& voice) noexcept;
    static double withinLoop (const Voice& voice) noexcept;
};

} // namespace SamplerEngine
