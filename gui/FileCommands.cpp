#include "gui/FileCommands.h"

#include "engine/model/Multi.h"
#include "engine/model/Part.h"
#include "engine/zone/Zone.h"
#include "gui/framework/EditorContext.h"
#include "engine/documents/DocumentReader.h"
#include "engine/documents/DocumentWriter.h"
#include "importers/Sf2Importer.h"
#include "persistence/XmlOutput.h"

#include <new>
#include <stdexcept>

namespace SamplerGUI
{

namespace
{
    constexpr const char* documentExtension = ".xml";

    /** The file's bytes, or the reason there are none. */
    juce::Result readWhole (const juce::File& file, juce::MemoryBlock& bytes)
    {
        if (file.isDirectory())
            return juce::Result::fail ("a folder, not a document");
        if (! file.existsAsFile())
            return juce::Result::fail ("no such file");
        if (! file.loadFileAsData (bytes))
            return juce::Result::fail ("cannot be read");
        if (bytes.getSize() == 0)
            return juce::Result::fail ("the file is empty");
        return juce::Result::ok();
    }

    /** A document streamed into a file: a write the stream refuses abandons it. */
    class FileStreamOutput final : public Persistence::XmlOutput
    {
    public:
        explicit FileStreamOutput (juce::OutputStream& destination) : stream (destination) {}

        void write (const char* bytes, std::size_t count) override
        {
            if (! stream.write (bytes, count))
            {
                failed = true;
                throw std::runtime_error ("the file took no more bytes");
            }
            written += count;
        }

        juce::OutputStream& stream;
        std::size_t written = 0;
        bool failed = false;
    };
}

void FileCommands::importIntoCurrentPart (EditorContext& context, const juce::File& file, const MenuPresenter& askForPreset)
{
    if (! InstrumentImport::isSoundFontFile (file))
    {
        importProgram (context, file);
        return;
    }

    juce::String error;
    auto bank = InstrumentImport::openBank (file, error);
    if (bank == nullptr)
    {
        context.showMessage (error);
        return;
    }
    // The menu may answer long after this returns, or never: it keeps the bank
    // open, and the answer is dropped when the editor has gone meanwhile.
    juce::Component::SafePointer<juce::Component> editor (&context.getEditorComponent());
    auto* target = &context;
    askForPreset (InstrumentImport::makePresetMenu (bank->importer->getBank()), [editor, target, bank] (int id)
    {
        if (editor != nullptr && id > 0)
            importSoundFontPreset (*target, *bank, static_cast<std::size_t> (id - 1));
    });
}

bool FileCommands::importProgram (EditorContext& context, const juce::File& file)
{
    if (file.hasFileExtension (".sfz"))
        return installImported (context, InstrumentImport::importSfz (file));   // read and decoded outside any lock
    if (InstrumentImport::isSoundFontFile (file))
    {
        context.showMessage (file.getFileName() + ": a SoundFont bank; its preset is chosen through Import prg..");
        return false;
    }

    juce::MemoryBlock bytes;
    if (const auto read = readWhole (file, bytes); read.failed())
    {
        context.showMessage (file.getFileName() + ": not imported; " + read.getErrorMessage());
        return false;
    }
    // Parsed outside any lock: a large program never holds up the engine.
    auto part = SamplerEngine::readProgramDocument (static_cast<const char*> (bytes.getData()), bytes.getSize());
    if (part == nullptr)
    {
        context.showMessage (file.getFileName() + ": not imported; not a program document, or a damaged one");
        return false;
    }
    if (context.getCurrentPart() >= SamplerEngine::partCount)
        return false;
    context.installPart (context.getCurrentPart(), std::move (part));
    return true;
}

bool FileCommands::importSoundFontPreset (EditorContext& context, const InstrumentImport::Bank& bank, std::size_t presetIndex)
{
    return installImported (context, InstrumentImport::importPreset (bank, presetIndex));
}

bool FileCommands::installImported (EditorContext& context, InstrumentImport::Result imported)
{
    if (imported.zones.empty() || context.getCurrentPart() >= SamplerEngine::partCount)
    {
        context.showMessage (imported.message);
        return false;
    }
    // One structural step, as a program document is installed.
    auto part = std::make_unique<SamplerEngine::Part> (0, nullptr);
    part->addZones (std::move (imported.zones));
    context.installPart (context.getCurrentPart(), std::move (part));
    context.showMessage (imported.message);
    context.getEditorComponent().repaint();   // a preset chosen from a menu arrives after the command's own repaint
    return true;
}

bool FileCommands::importMulti (EditorContext& context, const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (const auto read = readWhole (file, bytes); read.failed())
    {
        context.showMessage (file.getFileName() + ": not imported; " + read.getErrorMessage());
        return false;
    }
    auto multi = SamplerEngine::readMultiDocument (static_cast<const char*> (bytes.getData()), bytes.getSize());
    if (multi == nullptr)
    {
        context.showMessage (file.getFileName() + ": not imported; not a multi document, or a damaged one");
        return false;
    }
    context.installMulti (std::move (multi));
    return true;
}

/* An export holds the editor's access (the edit lock) only while it takes the
   snapshot a state save takes: the settings copied, the samples shared. The
   document is then streamed into the file from the snapshot with no lock held,
   so the audio thread's upkeep, a host's save and the editor itself never wait
   for the disk; the snapshot is freed here once the file is written. */
bool FileCommands::exportProgram (EditorContext& context, const juce::File& target)
{
    std::unique_ptr<SamplerEngine::Part> snapshot;
    try
    {
        const auto access = context.access();
        if (auto* part = context.getCurrentPartObject())
            snapshot = part->snapshot();
    }
    catch (const std::bad_alloc&)
    {
        snapshot.reset();
    }
    return exportDocument (context, target, [&snapshot] (Persistence::XmlOutput& output)
    {
        return snapshot != nullptr && SamplerEngine::streamProgramDocument (*snapshot, output);
    });
}

bool FileCommands::exportMulti (EditorContext& context, const juce::File& target)
{
    std::unique_ptr<SamplerEngine::Multi> snapshot;
    try
    {
        const auto access = context.access();
        snapshot = context.getMulti().snapshot();
    }
    catch (const std::bad_alloc&)
    {
        snapshot.reset();
    }
    return exportDocument (context, target, [&snapshot] (Persistence::XmlOutput& output)
    {
        return snapshot != nullptr && SamplerEngine::streamMultiDocument (*snapshot, output);
    });
}

bool FileCommands::exportDocument (EditorContext& context, const juce::File& target, const DocumentStream& stream)
{
    const auto file = withDocumentExtension (target);
    const auto written = writeWhole (file, stream);
    if (written.failed())
        context.showMessage (file.getFileName() + ": not exported; " + written.getErrorMessage());
    return written.wasOk();
}

juce::File FileCommands::withDocumentExtension (const juce::File& chosen)
{
    return chosen.getFileExtension().isEmpty() ? chosen.withFileExtension (documentExtension) : chosen;
}

juce::Result FileCommands::writeWhole (const juce::File& target, const DocumentStream& stream)
{
    if (target.isDirectory())
        return juce::Result::fail ("a folder of that name is there");
    if (! target.getParentDirectory().isDirectory())
        return juce::Result::fail ("there is no folder \"" + target.getParentDirectory().getFileName() + "\" to write it in");
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream file (temporary.getFile());
        if (! file.openedOk())
            return juce::Result::fail ("the folder cannot be written to (" + file.getStatus().getErrorMessage() + ")");
        FileStreamOutput output (file);
        const bool streamed = stream (output);
        if (output.failed)
            return juce::Result::fail ("writing failed (is the disk full?)");
        if (! streamed || output.written == 0)
            return juce::Result::fail ("the document came out empty");   // memory ran out
        file.flush();
        if (file.getStatus().failed())
            return juce::Result::fail ("writing failed: " + file.getStatus().getErrorMessage());
    }
    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("the document could not replace the file there");
    return juce::Result::ok();
}

} // namespace SamplerGUI
