#include "gui/InstrumentImport.h"

#include "engine/zone/Zone.h"
#include "importers/Sf2Importer.h"
#include "importers/SfzImporter.h"
#include "importers/common/ImportReport.h"

#include <algorithm>
#include <map>

namespace SamplerGUI
{

namespace
{
    juce::String plural (std::size_t count, const char* one, const char* many)
    {
        return juce::String (static_cast<juce::uint64> (count)) + " " + (count == 1 ? one : many);
    }

    juce::String presetName (const Importers::Sf2Preset& preset)
    {
        return preset.name.empty() ? juce::String ("(no name)") : juce::String (preset.name);
    }

    /** The first warning, which says why an import that made nothing failed. */
    juce::String firstWarning (const Importers::ImportReport& report)
    {
        return report.getWarnings().empty() ? juce::String() : juce::String (report.getWarnings().front());
    }
}

InstrumentImport::Bank::~Bank() = default;

bool InstrumentImport::isInstrumentFile (const juce::File& file)
{
    return file.hasFileExtension (".sfz") || isSoundFontFile (file);
}

bool InstrumentImport::isSoundFontFile (const juce::File& file)
{
    return file.hasFileExtension (".sf2;.sf3");
}

InstrumentImport::Result InstrumentImport::importSfz (const juce::File& file)
{
    auto imported = Importers::SfzImporter::importFile (file);
    Result result;
    if (imported.zones.empty())
    {
        const auto reason = firstWarning (imported.report);
        result.message = file.getFileName() + ": nothing imported" + (reason.isEmpty() ? juce::String ("; no region plays") : "; " + reason);
        return result;
    }
    result.message = summarise (file.getFileName(), imported.report, imported.zones.size());
    result.zones = std::move (imported.zones);
    return result;
}

std::shared_ptr<const InstrumentImport::Bank> InstrumentImport::openBank (const juce::File& file, juce::String& error)
{
    auto bank = std::make_shared<Bank>();
    bank->file = file;
    bank->report = std::make_unique<Importers::ImportReport>();
    std::string reason;
    bank->importer = Importers::Sf2Importer::open (file, *bank->report, reason);
    if (bank->importer == nullptr)
    {
        error = file.getFileName() + ": not opened; " + juce::String (reason);
        return nullptr;
    }
    if (bank->importer->getBank().getPresets().empty())
    {
        error = file.getFileName() + ": the bank holds no preset";
        return nullptr;
    }
    return bank;
}

InstrumentImport::Result InstrumentImport::importPreset (const Bank& bank, std::size_t presetIndex)
{
    Result result;
    const auto& presets = bank.importer->getBank().getPresets();
    if (presetIndex >= presets.size())
        return result;

    const auto& preset = presets[presetIndex];
    const auto what = bank.file.getFileName() + ", preset " + juce::String (preset.bank) + ":" + juce::String (preset.program) + " "
                      + presetName (preset);
    auto report = *bank.report;   // what opening the bank said belongs to every import from it
    result.zones = bank.importer->importPreset (presetIndex, report);
    if (result.zones.empty())
    {
        const auto reason = firstWarning (report);
        result.message = what + ": nothing imported; " + (reason.isEmpty() ? juce::String ("no zone plays") : reason);
        return result;
    }
    result.message = summarise (what, report, result.zones.size());
    return result;
}

juce::PopupMenu InstrumentImport::makePresetMenu (const Importers::Sf2Bank& bank)
{
    std::map<int, std::vector<const Importers::Sf2Preset*>> byBank;
    for (const auto& preset : bank.getPresets())
        byBank[preset.bank].push_back (&preset);

    const auto addItems = [] (juce::PopupMenu& menu, std::vector<const Importers::Sf2Preset*> presets)
    {
        std::stable_sort (presets.begin(), presets.end(), [] (const auto* a, const auto* b) { return a->program < b->program; });
        for (const auto* preset : presets)
            menu.addItem (static_cast<int> (preset->index) + 1, juce::String (preset->program).paddedLeft ('0', 3) + " " + presetName (*preset));
    };

    juce::PopupMenu menu;
    if (byBank.size() == 1)
    {
        menu.addSectionHeader ("Bank " + juce::String (byBank.begin()->first));
        addItems (menu, byBank.begin()->second);
        return menu;
    }
    for (const auto& [number, presets] : byBank)
    {
        juce::PopupMenu items;
        addItems (items, presets);
        menu.addSubMenu ("Bank " + juce::String (number), items);
    }
    return menu;
}

juce::String InstrumentImport::summarise (const juce::String& what, const Importers::ImportReport& report, std::size_t zones)
{
    juce::StringArray settings;
    if (! report.getApproximated().empty())
        settings.add (juce::String (static_cast<juce::uint64> (report.getApproximated().size())) + " approximated");
    if (! report.getUnmapped().empty())
        settings.add (juce::String (static_cast<juce::uint64> (report.getUnmapped().size())) + " not carried over");

    auto text = what + ": " + plural (zones, "zone", "zones") + " imported";
    if (! settings.isEmpty())
        text << "; settings: " << settings.joinIntoString (", ");
    if (! report.getWarnings().empty())
        text << "; " << plural (report.getWarnings().size(), "warning", "warnings");
    if (! settings.isEmpty() || ! report.getWarnings().empty())
        text << " (zentraphine import prints the report)";
    return text;
}

} // namespace SamplerGUI
