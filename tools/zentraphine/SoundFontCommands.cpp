#include "tools/zentraphine/SoundFontCommands.h"

#include "tools/zentraphine/AtomicFileWriter.h"
#include "tools/zentraphine/DocumentInfo.h"
#include "tools/zentraphine/MidiSong.h"
#include "tools/zentraphine/OptionReader.h"
#include "tools/zentraphine/SameFileCheck.h"
#include "tools/zentraphine/ToolError.h"

#include "engine/core/EngineConstants.h"
#include "engine/documents/DocumentWriter.h"
#include "engine/model/Multi.h"
#include "engine/model/Part.h"
#include "engine/zone/Zone.h"
#include "importers/Sf2Importer.h"
#include "importers/common/ImportReport.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <iostream>
#include <optional>

namespace ZentraphineTool
{

const char* SoundFontCommands::importUsage =
    "import --out PRG.xml [--preset BANK:PROGRAM | --preset NAME] FILE.sf2\n"
    "       import --list FILE.sf2";

const char* SoundFontCommands::importHelp =
    "Makes a program document from one preset of a SoundFont 2 bank (.sf2, or .sf3 with\n"
    "compressed samples), or lists the bank's presets. Each zone of the preset becomes a zone\n"
    "with its keys, velocities, root key, tuning, level, pan, loop, volume envelope and filter;\n"
    "what does not carry over exactly is counted in the report printed after the program.\n"
    "\n"
    "  --out FILE.xml          the program document to write\n"
    "  --preset BANK:PROGRAM   the preset by its bank and program numbers (e.g. 0:0, 128:0)\n"
    "  --preset NAME           the preset by its name (case does not matter)\n"
    "                          (default: the first preset by bank and program)\n"
    "  --list                  lists the presets instead: bank, program, name, zones";

namespace
{
    juce::File resolve (const std::string& path)
    {
        return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (path));
    }

    std::string pathOf (const juce::File& file) { return file.getFullPathName().toStdString(); }

    void printReport (std::ostream& out, const Importers::ImportReport& report)
    {
        for (const auto& line : report.toLines())
            out << "  " << line << "\n";
    }

    std::unique_ptr<Importers::Sf2Importer> openBank (const juce::File& file, Importers::ImportReport& report)
    {
        std::string error;
        auto importer = Importers::Sf2Importer::open (file, report, error);
        if (importer == nullptr)
            throw ToolError::aboutFile (pathOf (file), error);
        return importer;
    }

    /** The preset the option names, or the first by bank and program. */
    std::size_t choosePreset (const Importers::Sf2Bank& bank, const std::optional<std::string>& wanted, const juce::File& file)
    {
        const auto& presets = bank.getPresets();
        if (! wanted)
        {
            std::size_t best = 0;
            for (const auto& preset : presets)
                if (std::make_pair (preset.bank, preset.program) < std::make_pair (presets[best].bank, presets[best].program))
                    best = preset.index;
            return best;
        }

        const juce::String text (*wanted);
        const auto colon = text.indexOfChar (':');
        if (colon > 0 && text.substring (0, colon).containsOnly ("0123456789") && text.substring (colon + 1).containsOnly ("0123456789")
            && text.substring (colon + 1).isNotEmpty() && text.length() <= 11)
        {
            const auto bankNumber = text.substring (0, colon).getIntValue();
            const auto program = text.substring (colon + 1).getIntValue();
            if (bankNumber <= 0xFFFF && program <= 0xFFFF)
                if (auto index = bank.findPreset (static_cast<std::uint16_t> (bankNumber), static_cast<std::uint16_t> (program)))
                    return *index;
            throw ToolError::aboutFile (pathOf (file), "no preset " + *wanted + " (bank " + std::to_string (bankNumber) + ", program "
                                        + std::to_string (program) + "; see zentraphine import --list)");
        }
        if (auto index = bank.findPreset (*wanted))
            return *index;
        throw ToolError::aboutFile (pathOf (file), "no preset named \"" + *wanted + "\" (see zentraphine import --list)");
    }

    void listPresets (const juce::File& file)
    {
        Importers::ImportReport report;
        const auto importer = openBank (file, report);
        const auto& bank = importer->getBank();
        auto presets = bank.getPresets();
        std::stable_sort (presets.begin(), presets.end(), [] (const auto& a, const auto& b)
                          { return std::make_pair (a.bank, a.program) < std::make_pair (b.bank, b.program); });

        std::cout << pathOf (file) << ": " << (bank.getName().empty() ? std::string ("(no name)") : bank.getName()) << ", version "
                  << bank.getVersionMajor() << "." << bank.getVersionMinor() << ", " << presets.size() << " presets, "
                  << bank.getSampleHeaders().size() << " samples" << (bank.has24BitSamples() ? " (24-bit)" : "")
                  << (bank.hasCompressedSamples() ? " (compressed)" : "") << "\n";
        std::cout << " bank prog  zones  name\n";
        for (const auto& preset : presets)
        {
            Importers::ImportReport zoneReport;
            const auto zones = bank.resolvePreset (preset.index, zoneReport);
            char line[64];
            std::snprintf (line, sizeof (line), "%5u %4u %6zu  ", static_cast<unsigned> (preset.bank), static_cast<unsigned> (preset.program),
                           zones.size());
            std::cout << line << preset.name << "\n";
        }
        for (const auto& warning : report.getWarnings())
            std::cerr << "zentraphine: " << pathOf (file) << ": warning: " << warning << "\n";
    }

    std::unique_ptr<SamplerEngine::Part> partOf (const Importers::Sf2Importer& importer, std::size_t preset,
                                                 Importers::ImportReport& report, std::size_t partIndex)
    {
        auto part = std::make_unique<SamplerEngine::Part> (partIndex, nullptr);
        part->addZones (importer.importPreset (preset, report));
        return part;
    }
}

bool SoundFontCommands::isSoundFontFile (const std::string& path)
{
    const auto file = resolve (path);
    return file.hasFileExtension (".sf2") || file.hasFileExtension (".sf3");
}

void SoundFontCommands::import (const juce::ArgumentList& arguments)
{
    OptionReader options (arguments);
    const bool list = options.takeFlag ("--list");
    const auto outPath = options.takeValue ("--out");
    const auto presetText = options.takeValue ("--preset");
    const auto files = options.finish();
    if (files.size() != 1)
        throw ToolError::usage (std::string (files.empty() ? "no bank file given" : "give one bank file")
                                + " (see zentraphine import --help)");
    if (! isSoundFontFile (files.front()))
        throw ToolError::usage ("\"" + files.front() + "\" is not a SoundFont bank (.sf2 or .sf3)");
    const auto file = resolve (files.front());
    if (! file.existsAsFile())
        throw ToolError::aboutFile (pathOf (file), "no such file");

    if (list)
    {
        if (outPath || presetText)
            throw ToolError::usage ("--list only lists: it goes without --out and --preset");
        listPresets (file);
        return;
    }
    if (! outPath)
        throw ToolError::usage ("missing --out (see zentraphine import --help)");

    const auto out = resolve (*outPath);
    AtomicFileWriter::checkTarget (out);
    if (! out.hasFileExtension (".xml"))
        throw ToolError::usage ("--out " + *outPath + ": the output is a program document; give it a name ending in .xml");
    SameFileCheck inputs;
    inputs.addInput (file);
    inputs.checkOutput (out);

    Importers::ImportReport report;
    const auto importer = openBank (file, report);
    const auto presetIndex = choosePreset (importer->getBank(), presetText, file);
    const auto& preset = importer->getBank().getPresets()[presetIndex];
    const auto part = partOf (*importer, presetIndex, report, 0);
    if (part->getZones().empty())
    {
        printReport (std::cerr, report);
        throw ToolError::aboutFile (pathOf (file), "preset " + std::to_string (preset.bank) + ":" + std::to_string (preset.program)
                                    + " \"" + preset.name + "\" gives no zone that plays; " + pathOf (out) + " not written");
    }

    const auto text = SamplerEngine::writeProgramDocument (*part);
    if (text.empty())
        throw ToolError::aboutFile (pathOf (out), "not written: the program document came out empty");
    AtomicFileWriter::writeBytes (out, text.data(), text.size());

    std::cout << "preset " << preset.bank << ":" << preset.program << " \"" << preset.name << "\" of " << pathOf (file) << "\n";
    printReport (std::cout, report);
    DocumentInfo::describeProgram (std::cout, pathOf (out), *part);
}

std::unique_ptr<SamplerEngine::Multi> SoundFontCommands::multiForSong (const juce::File& bankFile, const MidiSong& song)
{
    constexpr int drumChannel = 10;
    constexpr std::uint16_t drumBank = 128;

    // Per channel: the bank select so far, the first program change, and how many followed.
    struct Choice
    {
        int bankSelect = 0;
        std::optional<std::pair<int, int>> first;   // bank, program
        int later = 0;
        bool plays = false;
    };
    std::array<Choice, SamplerEngine::partCount> channels;
    for (const auto& event : song.getEvents())
    {
        const auto& message = event.message;
        const auto channel = message.getChannel();
        if (channel < 1 || channel > SamplerEngine::partCount)
            continue;
        auto& choice = channels[static_cast<std::size_t> (channel - 1)];
        if (message.isController() && message.getControllerNumber() == 0)
            choice.bankSelect = message.getControllerValue();
        else if (message.isProgramChange())
        {
            if (choice.first)
                ++choice.later;
            else
                choice.first = std::make_pair (choice.bankSelect, message.getProgramChangeNumber());
        }
        else if (message.isNoteOn())
            choice.plays = true;
    }

    Importers::ImportReport report;
    const auto importer = openBank (bankFile, report);
    const auto& bank = importer->getBank();
    auto multi = std::make_unique<SamplerEngine::Multi>();
    int laterChanges = 0;
    for (int channel = 1; channel <= SamplerEngine::partCount; ++channel)
    {
        const auto& choice = channels[static_cast<std::size_t> (channel - 1)];
        laterChanges += choice.later;
        if (! choice.plays)
            continue;

        const int program = choice.first ? choice.first->second : 0;
        const int bankNumber = channel == drumChannel ? drumBank : (choice.first ? choice.first->first : 0);
        auto index = bank.findPreset (static_cast<std::uint16_t> (bankNumber), static_cast<std::uint16_t> (program));
        if (! index && channel != drumChannel)
            index = bank.findPreset (0, static_cast<std::uint16_t> (program));
        if (! index && channel == drumChannel)
            index = bank.findPreset (drumBank, 0);
        if (! index)
        {
            std::cerr << "zentraphine: channel " << channel << ": the bank has no preset " << bankNumber << ":" << program
                      << "; the channel stays silent\n";
            continue;
        }
        const auto& preset = bank.getPresets()[*index];
        std::cerr << "zentraphine: channel " << channel << ": preset " << preset.bank << ":" << preset.program << " \""
                  << preset.name << "\"\n";
        multi->setPart (static_cast<std::size_t> (channel - 1), partOf (*importer, *index, report, static_cast<std::size_t> (channel - 1)));
    }
    if (laterChanges > 0)
        report.warn (std::to_string (laterChanges) + " program changes after each channel's first are not followed");

    std::cerr << "zentraphine: " << pathOf (bankFile) << ":\n";
    printReport (std::cerr, report);
    return multi;
}

} // namespace ZentraphineTool
