#pragma once

#include "importers/common/ImportReport.h"
#include "importers/sfz/SfzParser.h"

#include <memory>
#include <vector>

namespace juce
{
class File;
}

namespace SamplerEngine
{
class Zone;
}

namespace Importers
{

/** Turns an SFZ instrument on disk into ordinary zones: each region that
    plays becomes one zone with its own copy of its sample (decoded once per
    file, then trimmed by offset/end), on layer A, in the order of the file.
    What the engine plays as written, what it approximates and what it does
    not take is in docs/importing.md; every opcode that is not carried over is
    counted in the report, and regions that cannot play are told and skipped
    while the rest imports.

    Runs on any thread but the audio thread; touches no engine state. */
class SfzImporter
{
public:
    struct Result
    {
        std::vector<std::unique_ptr<SamplerEngine::Zone>> zones;
        ImportReport report;
    };

    /** Whether the file is one this importer takes (by its extension). */
    static bool canImport (const juce::File& file);

    /** Reads the instrument; a file that cannot be read gives no zones and a warning. */
    static Result importFile (const juce::File& sfzFile, const SfzParser::Limits& limits = {});
};

} // namespace Importers
