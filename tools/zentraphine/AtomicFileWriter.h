#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <string>

namespace ZentraphineTool
{

/** Writes a file so that it appears whole or not at all: the data goes to a
    hidden temporary file in the target's folder (".NAME.XXXXXX"), and commit()
    renames it over the target. Destroyed without a commit (a failure, an
    exception), it deletes the temporary file and leaves the target as it was;
    so does Ctrl-C or SIGTERM (InterruptCleanup).

    A target that is a symbolic link is written through: the file the link
    leads to is replaced and the link stays. A target that exists but is not a
    regular file (a device such as /dev/null, a pipe, a socket, a folder) is
    refused: it is never replaced by a file. Every failure names the target as
    the user gave it and says why, in the system's words. */
class AtomicFileWriter
{
public:
    /** Throws ToolError naming the target when it cannot be written there. */
    explicit AtomicFileWriter (const juce::File& target);
    ~AtomicFileWriter();

    AtomicFileWriter (const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator= (const AtomicFileWriter&) = delete;

    /** The stream to the temporary file; ownership passes to the caller (an
        audio format writer takes it over), but this writer must outlive it.
        Call once. */
    std::unique_ptr<juce::OutputStream> openStream();

    /** Renames the finished temporary file over the target; throws ToolError on
        failure (a write that failed, or failing now, says why). Every stream on
        the temporary file must be destroyed first. */
    void commit();

    /** Throws the ToolError for the first failed write, if any. */
    void throwIfFailed() const;

    /** The target as given. */
    const juce::File& getTarget() const noexcept { return target; }

    /** The checks of the constructor without creating anything: throws
        ToolError when the target could not be written. */
    static void checkTarget (const juce::File& target);

    /** Writes the whole of some bytes atomically. */
    static void writeBytes (const juce::File& target, const void* data, std::size_t size);

private:
    juce::File target;
    std::string destination;    // the target with symbolic links followed
    std::string temporaryPath;
    int descriptor = -1;
    int cleanupSlot = -1;
    std::string problem;        // the first write failure
    bool committed = false;
};

} // namespace ZentraphineTool
