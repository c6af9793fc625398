#include "tools/zentraphine/ImportCommand.h"

#include "tools/zentraphine/AtomicFileWriter.h"
#include "tools/zentraphine/OptionReader.h"
#include "tools/zentraphine/SameFileCheck.h"
#include "tools/zentraphine/SoundFontCommands.h"
#include "tools/zentraphine/ToolError.h"

#include "importers/SfzImporter.h"

#include "engine/documents/DocumentWriter.h"
#include "engine/model/Part.h"
#include "engine/zone/Zone.h"

#include <chrono>
#include <cstdio>
#include <iostream>

namespace ZentraphineTool
{

const char* ImportCommand::usage =
    "import --out PRG.xml FILE.sfz\n"
    "       import --out PRG.xml [--preset BANK:PROGRAM | --preset NAME] FILE.sf2\n"
    "       import --list FILE.sf2";
const char* ImportCommand::help =
    "Makes a program document from an instrument made elsewhere, and prints what was imported,\n"
    "what was approximated and what was not carried over (docs/importing.md).\n"
    "\n"
    "An SFZ file (.sfz) with its samples (WAV, FLAC, Ogg Vorbis, AIFF): each region becomes a\n"
    "zone on layer A; regions whose sample is missing are skipped and the rest imports.\n"
    "\n"
    "A SoundFont 2 bank (.sf2, or .sf3 with compressed samples): one preset becomes the program,\n"
    "each of its zones a zone with its keys, velocities, root key, tuning, level, pan, loop,\n"
    "volume envelope and filter.\n"
    "\n"
    "  --out FILE.xml          the program document to write\n"
    "  --preset BANK:PROGRAM   (a bank) the preset by its bank and program numbers (e.g. 0:0, 128:0)\n"
    "  --preset NAME           (a bank) the preset by its name (case does not matter)\n"
    "                          (default: the first preset by bank and program)\n"
    "  --list                  (a bank) lists the presets instead: bank, program, name, zones";

namespace
{
    juce::File resolve (const std::string& path)
    {
        return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (path));
    }

    /** What an importer gives the command: the zones and the report's lines. */
    struct Imported
    {
        std::vector<std::unique_ptr<SamplerEngine::Zone>> zones;
        std::vector<std::string> report;
    };

    Imported importSfz (const juce::File& file)
    {
        auto result = Importers::SfzImporter::importFile (file);
        return { std::move (result.zones), result.report.toLines() };
    }

    /** The importer for the file's format, by its extension. A new format adds its line here. */
    Imported importByExtension (const juce::File& file)
    {
        if (Importers::SfzImporter::canImport (file))
            return importSfz (file);
        throw ToolError::usage (file.getFullPathName().toStdString() + ": not a format zentraphine imports (.sfz, .sf2, .sf3)");
    }
}

void ImportCommand::run (const juce::ArgumentList& arguments)
{
    // A bank has presets to choose from and list: its own options.
    for (const auto& argument : arguments.arguments)
        if (SoundFontCommands::isSoundFontFile (argument.text.toStdString()))
            return SoundFontCommands::import (arguments);

    OptionReader options (arguments);
    const auto outPath = options.takeValue ("--out");
    if (! outPath)
        throw ToolError::usage ("missing --out (see zentraphine import --help)");
    const auto files = options.finish();
    if (files.size() != 1)
        throw ToolError::usage (files.empty() ? "no instrument given (see zentraphine import --help)"
                                              : "give one instrument to import (see zentraphine import --help)");

    const auto input = resolve (files.front());
    const auto out = resolve (*outPath);
    SameFileCheck inputs;
    inputs.addInput (input);
    AtomicFileWriter::checkTarget (out);
    if (! out.hasFileExtension (".xml"))
        throw ToolError::usage ("--out " + *outPath + ": the output is a program document; give it a name ending in .xml");
    inputs.checkOutput (out);
    if (! input.existsAsFile())
        throw ToolError::aboutFile (input.getFullPathName().toStdString(), "no such file");

    const auto start = std::chrono::steady_clock::now();
    auto imported = importByExtension (input);
    const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();

    for (const auto& line : imported.report)
        std::cout << line << "\n";
    if (imported.zones.empty())
        throw ToolError ("no zones: nothing in " + input.getFullPathName().toStdString() + " could be played; "
                         + out.getFullPathName().toStdString() + " not written");

    auto part = std::make_unique<SamplerEngine::Part> (0, nullptr);
    part->addZones (std::move (imported.zones));
    const auto text = SamplerEngine::writeProgramDocument (*part);
    if (text.empty())
        throw ToolError::aboutFile (out.getFullPathName().toStdString(), "not written: the program document came out empty");
    AtomicFileWriter::writeBytes (out, text.data(), text.size());

    std::printf ("imported in %.3f s\nwrote %s\n", seconds, out.getFullPathName().toRawUTF8());
}

} // namespace ZentraphineTool
