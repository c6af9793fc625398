#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ImporterTests
{

/** Writes small SoundFont 2 banks in memory for the tests: presets of zones of
    generators over instruments over samples, each table with its closing
    record, each sample followed by the 46 zero points the format asks for.
    Chunks can be found afterwards, so a test can break one on purpose. */
class Sf2BankWriter
{
public:
    struct Generator
    {
        std::uint16_t id;
        std::uint16_t amount;
    };

    struct Zone
    {
        std::vector<Generator> generators;
        std::uint16_t modulators = 0;
    };

    struct Instrument
    {
        std::string name;
        std::vector<Zone> zones;
    };

    struct Preset
    {
        std::string name;
        std::uint16_t program = 0;
        std::uint16_t bank = 0;
        std::vector<Zone> zones;
    };

    struct Sample
    {
        std::string name;
        std::vector<std::int16_t> points;
        /** One per point when the bank is written with 24-bit data (empty: zeros). */
        std::vector<std::uint8_t> lowBytes;
        std::uint32_t loopStart = 0;   // from the sample's first point
        std::uint32_t loopEnd = 0;     // the point after the loop
        std::uint32_t sampleRate = 44100;
        std::uint8_t originalPitch = 60;
        std::int8_t pitchCorrection = 0;
        std::uint16_t link = 0;
        std::uint16_t type = 1;
    };

    std::vector<Preset> presets;
    std::vector<Instrument> instruments;
    std::vector<Sample> samples;
    std::uint16_t versionMajor = 2;
    std::uint16_t versionMinor = 4;
    bool write24Bit = false;
    std::string name = "Test Bank";

    std::vector<std::uint8_t> build() const;

    /** Where the chunk with that id starts (its id), searching from the front; none if absent. */
    static std::optional<std::size_t> findChunk (const std::vector<std::uint8_t>& bytes, const char* id);
    static void put16 (std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t value);
    static void put32 (std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value);

    // Generators as a zone holds them.
    static Generator range (std::uint16_t id, std::uint8_t low, std::uint8_t high);
    static Generator value (std::uint16_t id, std::int16_t amount);
};

} // namespace ImporterTests
