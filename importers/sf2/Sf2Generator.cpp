#include "importers/sf2/Sf2Generator.h"

namespace Importers
{

namespace
{
    struct Entry
    {
        const char* name;
        std::int16_t defaultValue;
    };

    // In number order; a null name marks a number the format leaves unused or reserved.
    constexpr Entry entries[Sf2Generator::count] = {
        { "startAddrsOffset", 0 },
        { "endAddrsOffset", 0 },
        { "startloopAddrsOffset", 0 },
        { "endloopAddrsOffset", 0 },
        { "startAddrsCoarseOffset", 0 },
        { "modLfoToPitch", 0 },
        { "vibLfoToPitch", 0 },
        { "modEnvToPitch", 0 },
        { "initialFilterFc", 13500 },
        { "initialFilterQ", 0 },
        { "modLfoToFilterFc", 0 },
        { "modEnvToFilterFc", 0 },
        { "endAddrsCoarseOffset", 0 },
        { "modLfoToVolume", 0 },
        { nullptr, 0 },
        { "chorusEffectsSend", 0 },
        { "reverbEffectsSend", 0 },
        { "pan", 0 },
        { nullptr, 0 },
        { nullptr, 0 },
        { nullptr, 0 },
        { "delayModLFO", -12000 },
        { "freqModLFO", 0 },
        { "delayVibLFO", -12000 },
        { "freqVibLFO", 0 },
        { "delayModEnv", -12000 },
        { "attackModEnv", -12000 },
        { "holdModEnv", -12000 },
        { "decayModEnv", -12000 },
        { "sustainModEnv", 0 },
        { "releaseModEnv", -12000 },
        { "keynumToModEnvHold", 0 },
        { "keynumToModEnvDecay", 0 },
        { "delayVolEnv", -12000 },
        { "attackVolEnv", -12000 },
        { "holdVolEnv", -12000 },
        { "decayVolEnv", -12000 },
        { "sustainVolEnv", 0 },
        { "releaseVolEnv", -12000 },
        { "keynumToVolEnvHold", 0 },
        { "keynumToVolEnvDecay", 0 },
        { "instrument", 0 },
        { nullptr, 0 },
        { "keyRange", 0x7F00 },    // low byte 0, high byte 127
        { "velRange", 0x7F00 },
        { "startloopAddrsCoarseOffset", 0 },
        { "keynum", -1 },
        { "velocity", -1 },
        { "initialAttenuation", 0 },
        { nullptr, 0 },
        { "endloopAddrsCoarseOffset", 0 },
        { "coarseTune", 0 },
        { "fineTune", 0 },
        { "sampleID", 0 },
        { "sampleModes", 0 },
        { nullptr, 0 },
        { "scaleTuning", 100 },
        { "exclusiveClass", 0 },
        { "overridingRootKey", -1 },
        { nullptr, 0 },
        { nullptr, 0 },            // endOper closes a list; it sets nothing
    };
}

const char* Sf2Generator::nameOf (std::uint16_t id) noexcept
{
    return id < count ? entries[id].name : nullptr;
}

std::int16_t Sf2Generator::defaultOf (std::uint16_t id) noexcept
{
    return id < count ? entries[id].defaultValue : std::int16_t { 0 };
}

bool Sf2Generator::isDefined (std::uint16_t id) noexcept
{
    return nameOf (id) != nullptr;
}

bool Sf2Generator::isRange (std::uint16_t id) noexcept
{
    return id == keyRange || id == velRange;
}

bool Sf2Generator::addsAtPresetLevel (std::uint16_t id) noexcept
{
    if (! isDefined (id) || isRange (id))
        return false;

    switch (id)
    {
        case startAddrsOffset:
        case endAddrsOffset:
        case startloopAddrsOffset:
        case endloopAddrsOffset:
        case startAddrsCoarseOffset:
        case endAddrsCoarseOffset:
        case startloopAddrsCoarseOffset:
        case endloopAddrsCoarseOffset:
        case keynum:
        case velocity:
        case sampleModes:
        case exclusiveClass:
        case overridingRootKey:
        case instrument:
        case sampleID:
            return false;
        default:
            return true;
    }
}

} // namespace Importers
