#pragma once

#include "gui/InstrumentImport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace Persistence
{
class XmlOutput;
}

namespace SamplerGUI
{

class EditorContext;

/** The editor's file commands without their choosers: import a program, an
    instrument made elsewhere or a multi from a file, export the current part
    or the multi to one. A command that fails leaves the instrument as it was
    and says why in the editor's message strip (EditorContext::showMessage);
    an instrument made elsewhere tells what it imported and what it left out.
    The results are for tests. */
class FileCommands
{
public:
    /** Shows a menu and calls back with the chosen item's id (0: dismissed). */
    using MenuPresenter = std::function<void (juce::PopupMenu menu, std::function<void (int)> chosen)>;

    /** What "Import prg.." does with the chosen file: a program document or an
        SFZ instrument is imported at once (importProgram); a SoundFont bank
        (.sf2, .sf3) first offers its presets through the presenter, and the
        preset chosen replaces the current part's zones when the answer comes
        (nothing when the menu is dismissed or the editor has closed). */
    static void importIntoCurrentPart (EditorContext& context, const juce::File& file, const MenuPresenter& askForPreset);
    /** Reads a program document into the current part; an SFZ instrument (.sfz) is imported into it instead. */
    static bool importProgram (EditorContext& context, const juce::File& file);
    /** Replaces the current part's zones with one preset of an opened bank. */
    static bool importSoundFontPreset (EditorContext& context, const InstrumentImport::Bank& bank, std::size_t presetIndex);
    /** Reads a multi document and installs it. */
    static bool importMulti (EditorContext& context, const juce::File& file);
    /** Writes the current part as a program document: a snapshot taken under
        the editor's access, streamed into the file after it. */
    static bool exportProgram (EditorContext& context, const juce::File& target);
    /** Writes the multi document, the same way. */
    static bool exportMulti (EditorContext& context, const juce::File& target);

    /** The target with ".xml" added when the chosen name has no extension. */
    static juce::File withDocumentExtension (const juce::File& chosen);

private:
    /** Replaces the current part's zones with an import's, or tells why there are none. */
    static bool installImported (EditorContext& context, InstrumentImport::Result imported);
    /** Streams a document into an output; false when it could not be written whole. */
    using DocumentStream = std::function<bool (Persistence::XmlOutput& output)>;

    /** Streams beside the target, then renames over it: never a half-written document. */
    static juce::Result writeWhole (const juce::File& target, const DocumentStream& stream);
    static bool exportDocument (EditorContext& context, const juce::File& target, const DocumentStream& stream);
};

} // namespace SamplerGUI
