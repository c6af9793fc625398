// Feeds arbitrary bytes to the SoundFont 2 reader, resolves every preset it
// accepts and reads the first and last point of every zone's window, checking
// what the importer relies on: usable samples lie inside the data, windows
// inside their samples, loops inside their windows.

#include "importers/common/ImportReport.h"
#include "importers/sf2/Sf2Bank.h"
#include "importers/sf2/Sf2Parser.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{

void require (bool condition, const char* what)
{
    if (! condition)
    {
        std::fprintf (stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

/** Enough zones to reach every path; a hostile bank resolves to many more, and no more are needed. */
constexpr std::size_t zoneBudget = 100000;

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* bytes, std::size_t size)
{
    Importers::ImportReport report;
    std::string error;
    const auto bank = Importers::Sf2Parser::parse (bytes, size, report, error);
    if (bank == nullptr)
    {
        require (! error.empty(), "a refused bank says why");
        return 0;
    }

    require (bank->getSampleByteCount() <= size, "the sample data lies inside the bytes");
    require (bank->getSampleBytes() == nullptr
             || (bank->getSampleBytes() >= bytes && bank->getSampleBytes() + bank->getSampleByteCount() <= bytes + size),
             "the sample data points into the bytes");

    std::size_t zonesSeen = 0;
    for (std::size_t p = 0; p < bank->getPresets().size() && zonesSeen < zoneBudget; ++p)
    {
        const auto zones = bank->resolvePreset (p, report);
        require (zones.size() <= Importers::Sf2Bank::maximumZonesPerPreset, "a preset's zones are bounded");
        zonesSeen += zones.size() + 1;
        for (const auto& zone : zones)
        {
            require (zone.sampleIndex < bank->getSampleHeaders().size(), "a zone's sample exists");
            require (zone.keyLow <= zone.keyHigh && zone.velocityLow <= zone.velocityHigh, "ranges hold a key and a velocity");
            const auto& header = bank->getSampleHeaders()[zone.sampleIndex];
            require (header.usable, "a zone plays a usable sample");
            if (header.isCompressed())
            {
                require (header.end <= bank->getSampleByteCount(), "a compressed sample lies inside the data");
                continue;
            }
            require (header.end <= bank->numSamplePoints(), "a sample lies inside the data");
            const auto window = zone.windowIn (header, header.pcmFrames());
            require (window.start >= 0 && window.start <= window.end && window.end <= header.pcmFrames(), "the window lies inside the sample");
            require (window.loopStart >= window.start && window.loopEnd <= window.end, "the loop lies inside the window");
            if (window.frames() > 0)
            {
                const auto first = static_cast<std::size_t> (header.start + window.start);
                const auto last = static_cast<std::size_t> (header.start + window.end - 1);
                volatile std::int32_t sum = bank->samplePoint24 (first) + bank->samplePoint24 (last);
                (void) sum;
            }
        }
    }
    return 0;
}
