#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Importers
{

/** What an import did, for the user: the zones it made, the samples it read
    and everything it did not carry over as written, so nothing is dropped
    without a word. The parsers and the importers of every format fill one;
    the tool prints it and the editor shows it. */
class ImportReport
{
public:
    /** An opcode (SFZ) or generator/modulator (SoundFont) that was read but not
        mapped: counted by name, so a thousand regions give one line. */
    void countUnmapped (const std::string& name, std::uint64_t times = 1) { unmapped[name] += times; }
    /** A setting that was mapped only approximately (e.g. an envelope hold folded into the attack). */
    void countApproximated (const std::string& name, std::uint64_t times = 1) { approximated[name] += times; }
    /** A problem that skipped something but let the rest import (a missing sample, a bad region). */
    void warn (std::string message) { warnings.push_back (std::move (message)); }

    void countZone() noexcept { ++zonesMade; }
    void countSample (std::uint64_t bytesStored) noexcept { ++samplesRead; storedBytes += bytesStored; }

    std::uint64_t getZonesMade() const noexcept { return zonesMade; }
    std::uint64_t getSamplesRead() const noexcept { return samplesRead; }
    /** PCM bytes the zones hold (a sample shared by several zones counts once per zone). */
    std::uint64_t getStoredBytes() const noexcept { return storedBytes; }
    const std::map<std::string, std::uint64_t>& getUnmapped() const noexcept { return unmapped; }
    const std::map<std::string, std::uint64_t>& getApproximated() const noexcept { return approximated; }
    const std::vector<std::string>& getWarnings() const noexcept { return warnings; }

    /** The report as lines of text: the counts, then the approximated and the
        unmapped names with their counts (ascending by name), then the warnings. */
    std::vector<std::string> toLines() const;

private:
    std::uint64_t zonesMade = 0;
    std::uint64_t samplesRead = 0;
    std::uint64_t storedBytes = 0;
    std::map<std::string, std::uint64_t> unmapped;
    std::map<std::string, std::uint64_t> approximated;
    std::vector<std::string> warnings;
};

} // namespace Importers
