#pragma once

#include "importers/sf2/Sf2Bank.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <string>
#include <vector>

namespace SamplerEngine
{
class Zone;
}

namespace Importers
{

class ImportReport;

/** Turns the presets of a SoundFont 2 bank file into ordinary zones.

    The file is mapped into memory, not read: listing a 140 MB bank touches
    only its preset data, and importing a preset only the samples it plays.
    Each zone gets its own wave (the part of its sample its offsets select,
    16-bit, or 24-bit where the bank has the extra bytes; compressed samples
    decoded). How each generator maps, and what is only approximated or not
    mapped at all, is in docs/importing.md; the report counts both. */
class Sf2Importer
{
public:
    /** The bank of the file, or none with the reason in error. */
    static std::unique_ptr<Sf2Importer> open (const juce::File& file, ImportReport& report, std::string& error);
    ~Sf2Importer();

    const Sf2Bank& getBank() const noexcept { return *bank; }

    /** The preset's zones, in the bank's order; a left and right sample that
        match in length and loop become one stereo zone. */
    std::vector<std::unique_ptr<SamplerEngine::Zone>> importPreset (std::size_t presetIndex, ImportReport& report) const;

    /** Engine values of the bank's units, as the import uses them. */
    static float gainForAttenuation (std::int32_t centibels) noexcept;
    static double hertzForCents (std::int32_t absoluteCents) noexcept;

private:
    Sf2Importer() = default;

    std::unique_ptr<juce::MemoryMappedFile> mapped;
    juce::MemoryBlock loaded;    // when the file cannot be mapped
    std::unique_ptr<Sf2Bank> bank;
};

} // namespace Importers
