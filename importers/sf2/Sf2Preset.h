#pragma once

#include <cstdint>
#include <string>

namespace Importers
{

/** A preset as a bank lists it: what a MIDI bank select and program change call it by. */
class Sf2Preset
{
public:
    std::string name;
    std::uint16_t bank = 0;
    std::uint16_t program = 0;
    /** Its place in the bank's preset list (Sf2Bank::resolvePreset takes it). */
    std::size_t index = 0;
};

} // namespace Importers
