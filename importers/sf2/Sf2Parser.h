#pragma once

#include "importers/sf2/Sf2Bank.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Importers
{

class ImportReport;

/** Reads the bytes of a SoundFont 2 bank (RIFF "sfbk") into an Sf2Bank.

    Checks every size and index against the bytes it has and never reads
    outside them, so a truncated or hostile file gives an error or warnings,
    never a crash; what it keeps is no larger than the bytes themselves (the
    sample data is referred to, not copied). Work is linear in the input.

    What stops the whole bank: bytes that are not a RIFF sfbk form, no preset
    data list, a table of the preset data missing, of a size that is not a whole
    number of its records, or without its closing record, no presets at all,
    and preset or instrument zone lists that run backwards. What only skips or
    corrects a part of it (with a warning in the report): sample data cut
    short, 24-bit data that does not match the 16-bit data, sample headers
    whose points lie outside the data (those samples are marked unusable), and
    a RIFF size that promises more than the bytes hold. */
class Sf2Parser
{
public:
    /** The bank, or none with the reason in error. The bytes must outlive the bank. */
    static std::unique_ptr<Sf2Bank> parse (const std::uint8_t* bytes, std::size_t size, ImportReport& report, std::string& error);
};

} // namespace Importers
