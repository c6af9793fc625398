#pragma once

#include <cstddef>
#include <cstdint>

namespace Importers
{

/** The generators of a SoundFont 2 bank, by their numbers in the file, and
    what the format says of each: its name, its value when no zone sets it,
    and how a preset's value combines with its instrument's. */
class Sf2Generator
{
public:
    enum Id : std::uint16_t
    {
        startAddrsOffset = 0,
        endAddrsOffset = 1,
        startloopAddrsOffset = 2,
        endloopAddrsOffset = 3,
        startAddrsCoarseOffset = 4,
        modLfoToPitch = 5,
        vibLfoToPitch = 6,
        modEnvToPitch = 7,
        initialFilterFc = 8,
        initialFilterQ = 9,
        modLfoToFilterFc = 10,
        modEnvToFilterFc = 11,
        endAddrsCoarseOffset = 12,
        modLfoToVolume = 13,
        chorusEffectsSend = 15,
        reverbEffectsSend = 16,
        pan = 17,
        delayModLFO = 21,
        freqModLFO = 22,
        delayVibLFO = 23,
        freqVibLFO = 24,
        delayModEnv = 25,
        attackModEnv = 26,
        holdModEnv = 27,
        decayModEnv = 28,
        sustainModEnv = 29,
        releaseModEnv = 30,
        keynumToModEnvHold = 31,
        keynumToModEnvDecay = 32,
        delayVolEnv = 33,
        attackVolEnv = 34,
        holdVolEnv = 35,
        decayVolEnv = 36,
        sustainVolEnv = 37,
        releaseVolEnv = 38,
        keynumToVolEnvHold = 39,
        keynumToVolEnvDecay = 40,
        instrument = 41,
        keyRange = 43,
        velRange = 44,
        startloopAddrsCoarseOffset = 45,
        keynum = 46,
        velocity = 47,
        initialAttenuation = 48,
        endloopAddrsCoarseOffset = 50,
        coarseTune = 51,
        fineTune = 52,
        sampleID = 53,
        sampleModes = 54,
        scaleTuning = 56,
        exclusiveClass = 57,
        overridingRootKey = 58,
        endOper = 60
    };

    /** Generator numbers run 0 … count - 1; higher ones are not generators. */
    static constexpr std::size_t count = 61;

    /** The generator's name as the format spells it ("attackVolEnv"), or null for
        an unused or reserved number and anything past the list. */
    static const char* nameOf (std::uint16_t id) noexcept;
    /** The value of a generator no zone sets (0 for numbers that are not generators). */
    static std::int16_t defaultOf (std::uint16_t id) noexcept;
    /** A number the format defines as a generator (not unused, reserved or past the list). */
    static bool isDefined (std::uint16_t id) noexcept;
    /** keyRange and velRange: two bytes, low and high, intersected between levels. */
    static bool isRange (std::uint16_t id) noexcept;
    /** A generator a preset zone may hold, whose value is added to the
        instrument's: every defined one but the sample addresses, keynum, velocity,
        sampleModes, exclusiveClass, overridingRootKey, the ranges (intersected
        instead) and the two that name what a zone plays (instrument, sampleID). */
    static bool addsAtPresetLevel (std::uint16_t id) noexcept;
};

} // namespace Importers
