#include "gui/FileCommands.h"

#include "importers/SfzImporter.h"

#include "engine/model/Multi.h"
#include "engine/model/Part.h"
#include "engine/zone/Zone.h"
#include "gui/framework/EditorContext.h"
#include "engine/documents/DocumentReader.h"
#include "engine/documents/DocumentWriter.h"

namespace SamplerGUI
{

namespace
{
    constexpr const char* documentExtension = ".xml";

    bool readWhole (const juce::File& file, juce::MemoryBlock& bytes)
    {
        return file.existsAsFile() && file.loadFileAsData (bytes) && bytes.getSize() > 0;
    }
}

bool FileCommands::importProgram (EditorContext& context, const juce::File& file)
{
    if (Importers::SfzImporter::canImport (file))
    {
        // Read and decoded outside any lock, as a program document is parsed.
        auto imported = Importers::SfzImporter::importFile (file);
        if (imported.zones.empty() || context.getCurrentPart() >= SamplerEngine::partCount)
            return false;
        auto part = std::make_unique<SamplerEngine::Part> (0, nullptr);
        part->addZones (std::move (imported.zones));
        context.installPart (context.getCurrentPart(), std::move (part));
        return true;
    }

    juce::MemoryBlock bytes;
    if (! readWhole (file, bytes))
        return false;
    // Parsed outside any lock: a large program never holds up the engine.
    auto part = SamplerEngine::readProgramDocument (static_cast<const char*> (bytes.getData()), bytes.getSize());
    if (part == nullptr || context.getCurrentPart() >= SamplerEngine::partCount)
        return false;
    context.installPart (context.getCurrentPart(), std::move (part));
    return true;
}

bool FileCommands::importMulti (EditorContext& context, const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! readWhole (file, bytes))
        return false;
    auto multi = SamplerEngine::readMultiDocument (static_cast<const char*> (bytes.getData()), bytes.getSize());
    if (multi == nullptr)
        return false;
    context.installMulti (std::move (multi));
    return true;
}

bool FileCommands::exportProgram (EditorContext& context, const juce::File& target)
{
    std::string text;
    {
        const auto access = context.access();
        if (auto* part = context.getCurrentPartObject())
            text = SamplerEngine::writeProgramDocument (*part);
    }
    return writeWhole (withDocumentExtension (target), text);
}

bool FileCommands::exportMulti (EditorContext& context, const juce::File& target)
{
    std::string text;
    {
        const auto access = context.access();
        text = SamplerEngine::writeMultiDocument (context.getMulti());
    }
    return writeWhole (withDocumentExtension (target), text);
}

juce::File FileCommands::withDocumentExtension (const juce::File& chosen)
{
    return chosen.getFileExtension().isEmpty() ? chosen.withFileExtension (documentExtension) : chosen;
}

bool FileCommands::writeWhole (const juce::File& target, const std::string& text)
{
    if (text.empty() || target.isDirectory())
        return false;
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream stream (temporary.getFile());
        if (! stream.openedOk() || ! stream.write (text.data(), text.size()))
            return false;
        stream.flush();
        if (stream.getStatus().failed())
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}

} // namespace SamplerGUI
