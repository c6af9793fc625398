#pragma once

#include "importers/sf2/Sf2Preset.h"
#include "importers/sf2/Sf2SampleHeader.h"
#include "importers/sf2/Sf2Zone.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <string>
#include <vector>

namespace Importers
{

class ImportReport;

/** A SoundFont 2 bank as Sf2Parser read it: its presets, instruments and
    sample headers, and a view of its sample data.

    The sample data is not copied: the bank points into the bytes it was parsed
    from, which must outlive it (a memory-mapped file keeps a large bank off
    the heap: only the pages a zone reads are ever loaded). Everything else
    the bank holds is small, and no larger than the bytes it came from. */
class Sf2Bank
{
public:
    /** The most zones one preset resolves to: a bank whose preset and instrument
        zones multiply past it (nothing real comes near) is cut there, with a warning. */
    static constexpr std::size_t maximumZonesPerPreset = 16384;

    std::uint16_t getVersionMajor() const noexcept { return versionMajor; }
    std::uint16_t getVersionMinor() const noexcept { return versionMinor; }
    const std::string& getName() const noexcept { return bankName; }

    const std::vector<Sf2Preset>& getPresets() const noexcept { return presets; }
    /** The first preset with that bank and program, or none. */
    std::optional<std::size_t> findPreset (std::uint16_t bank, std::uint16_t program) const noexcept;
    /** The first preset whose name equals the text (ignoring case and surrounding spaces), or none. */
    std::optional<std::size_t> findPreset (const std::string& name) const;

    /** The preset's playable zones, every generator resolved. Zones the bank
        gets wrong (an instrument or sample that does not exist, a sample the
        data cannot give, generators out of place) are skipped or corrected
        with a warning or a count in the report; zones whose two levels' ranges
        do not meet play nowhere and are left out silently. */
    std::vector<Sf2Zone> resolvePreset (std::size_t presetIndex, ImportReport& report) const;

    const std::vector<Sf2SampleHeader>& getSampleHeaders() const noexcept { return samples; }

    /** The 16-bit sample data: little-endian points, numSamplePoints() of them. */
    const std::uint8_t* getSampleBytes() const noexcept { return sampleBytes; }
    std::size_t getSampleByteCount() const noexcept { return sampleByteCount; }
    std::size_t numSamplePoints() const noexcept { return sampleByteCount / 2; }
    /** RT-free: the point as a signed 16-bit number (0 past the data). */
    std::int16_t samplePoint16 (std::size_t index) const noexcept;

    /** The extra low bytes that make the points 24-bit, one per point; null when
        the bank has none (or none this reader trusts: a size that does not
        match the data, or a bank older than the version that defines them). */
    const std::uint8_t* getLowBytes() const noexcept { return lowBytes; }
    bool has24BitSamples() const noexcept { return lowBytes != nullptr; }
    /** The point as a signed 24-bit number: the 16-bit point shifted up and its low byte below (0 where none). */
    std::int32_t samplePoint24 (std::size_t index) const noexcept;

    /** Samples are compressed (a version 3 bank, or samples flagged so). */
    bool hasCompressedSamples() const noexcept;

private:
    friend class Sf2Parser;

    struct PresetRecord
    {
        std::string name;
        std::uint16_t program;
        std::uint16_t bank;
        std::uint16_t bag;
    };

    struct InstrumentRecord
    {
        std::string name;
        std::uint16_t bag;
    };

    struct Bag
    {
        std::uint16_t generator;
        std::uint16_t modulator;
    };

    struct Generator
    {
        std::uint16_t id;
        std::uint16_t amount;
    };

    /** One zone's generator list as read: what it sets and what it plays. */
    struct ZoneList
    {
        std::array<std::int32_t, Sf2Generator::count> values {};
        std::bitset<Sf2Generator::count> set;
        std::optional<std::uint16_t> target;    // instrument (preset level) or sampleID (instrument level)
        std::uint32_t modulators = 0;
        bool valid = true;
    };

    /** The zone lists of a preset or instrument: the global one (if any), then the others. */
    struct Zones
    {
        std::optional<ZoneList> global;
        std::vector<std::pair<std::uint32_t, ZoneList>> zones;   // bag number, list
        bool valid = true;
    };

    Zones readZones (std::uint32_t firstBag, std::uint32_t endBag, const std::vector<Bag>& bags,
                     const std::vector<Generator>& generators, std::size_t modulatorCount,
                     Sf2Generator::Id targetId, const std::string& owner, std::vector<std::string>& problems,
                     ImportReport& report) const;

    std::uint16_t versionMajor = 2;
    std::uint16_t versionMinor = 1;
    std::string bankName;

    std::vector<Sf2Preset> presets;
    std::vector<PresetRecord> presetRecords;      // with the closing record
    std::vector<Bag> presetBags;                  // with the closing record
    std::vector<Generator> presetGenerators;
    std::size_t presetModulators = 0;
    std::vector<InstrumentRecord> instruments;    // with the closing record
    std::vector<Bag> instrumentBags;
    std::vector<Generator> instrumentGenerators;
    std::size_t instrumentModulators = 0;
    std::vector<Sf2SampleHeader> samples;         // without the closing record

    const std::uint8_t* sampleBytes = nullptr;
    std::size_t sampleByteCount = 0;
    const std::uint8_t* lowBytes = nullptr;
};

} // namespace Importers
