#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace Importers
{
class ImportReport;
class Sf2Bank;
class Sf2Importer;
}

namespace SamplerEngine
{
class Zone;
}

namespace SamplerGUI
{

/** Instruments made elsewhere (SFZ instruments, SoundFont 2 banks) as the
    editor takes them: which files they are, a bank's presets as a menu, and
    the zones an import makes with one short line for the message strip.
    Nothing here touches the engine or holds a lock, so the imports may run
    on any thread but the audio thread; the callers install the zones. */
class InstrumentImport
{
public:
    /** The zones an import made (none: it failed) and what to tell the user:
        the reason of a failure, or how many zones came and what did not carry over. */
    struct Result
    {
        std::vector<std::unique_ptr<SamplerEngine::Zone>> zones;
        juce::String message;
    };

    /** An opened bank and what opening it reported, shared by its preset menu and the import it leads to. */
    struct Bank
    {
        juce::File file;
        std::unique_ptr<Importers::Sf2Importer> importer;
        std::unique_ptr<Importers::ImportReport> report;
        ~Bank();
    };

    /** .sfz, .sf2 or .sf3, in any letter case. */
    static bool isInstrumentFile (const juce::File& file);
    /** .sf2 or .sf3: a bank of presets to choose from. */
    static bool isSoundFontFile (const juce::File& file);

    /** Every region of the SFZ file that plays, as zones on layer A. */
    static Result importSfz (const juce::File& file);

    /** The bank, or none with the reason (naming the file) in error. */
    static std::shared_ptr<const Bank> openBank (const juce::File& file, juce::String& error);
    /** The preset's zones (presetIndex as the bank lists it). */
    static Result importPreset (const Bank& bank, std::size_t presetIndex);

    /** The bank's presets by bank and program, each item "program name" (program
        in three digits), under a submenu "Bank N" for each bank number when there
        are several. An item's id is its preset's index + 1. */
    static juce::PopupMenu makePresetMenu (const Importers::Sf2Bank& bank);

    /** "what: N zones imported", then, when the report holds any, how many kinds
        of setting were approximated or not carried over and how many warnings
        it gave, and where the whole report is to be had. */
    static juce::String summarise (const juce::String& what, const Importers::ImportReport& report, std::size_t zones);
};

} // namespace SamplerGUI
