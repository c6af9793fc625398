#include "tools/zentraphine/AtomicFileWriter.h"

#include "tools/zentraphine/ToolError.h"

namespace ZentraphineTool
{

namespace
{
    std::string pathOf (const juce::File& file) { return file.getFullPathName().toStdString(); }

    void checkWritableTarget (const juce::File& target)
    {
        if (target.isDirectory())
            throw ToolError::aboutFile (pathOf (target), "cannot be written: it is a folder");
        const auto folder = target.getParentDirectory();
        if (! folder.isDirectory())
            throw ToolError::aboutFile (pathOf (target), "cannot be written: the folder " + pathOf (folder) + " does not exist");
        if (target.existsAsFile() && ! target.hasWriteAccess())
            throw ToolError::aboutFile (pathOf (target), "cannot be written: the file is read-only");
    }
}

AtomicFileWriter::AtomicFileWriter (const juce::File& file)
    : target (file),
      temporary ((checkWritableTarget (file), file), juce::TemporaryFile::useHiddenFile)
{
}

AtomicFileWriter::~AtomicFileWriter()
{
    if (! committed)
        temporary.deleteTemporaryFile();
}

std::unique_ptr<juce::FileOutputStream> AtomicFileWriter::openStream()
{
    auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());
    if (! stream->openedOk())
        throw ToolError::aboutFile (pathOf (target), "cannot be written ("
                                    + stream->getStatus().getErrorMessage().toStdString() + ")");
    return stream;
}

void AtomicFileWriter::commit()
{
    if (! temporary.overwriteTargetFileWithTemporary())
        throw ToolError::aboutFile (pathOf (target), "cannot be written (renaming the finished file into place failed)");
    committed = true;
}

void AtomicFileWriter::writeBytes (const juce::File& target, const void* data, std::size_t size)
{
    AtomicFileWriter writer (target);
    {
        auto stream = writer.openStream();
        if (! stream->write (data, size))
            throw ToolError::aboutFile (pathOf (target), "cannot be written (" + stream->getStatus().getErrorMessage().toStdString() + ")");
        stream->flush();
        if (stream->getStatus().failed())
            throw ToolError::aboutFile (pathOf (target), "cannot be written (" + stream->getStatus().getErrorMessage().toStdString() + ")");
    }
    writer.commit();
}

} // namespace ZentraphineTool
