#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace ZentraphineTool
{

/** Writes a file so that it appears whole or not at all: the data goes to a
    hidden temporary file next to the target, and commit() renames it over the
    target. Destroyed without a commit (a failure, an exception), it deletes the
    temporary file and leaves the target as it was. */
class AtomicFileWriter
{
public:
    /** Throws ToolError naming the target when it cannot be written there. */
    explicit AtomicFileWriter (const juce::File& target);
    ~AtomicFileWriter();

    AtomicFileWriter (const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator= (const AtomicFileWriter&) = delete;

    /** The stream to the temporary file; ownership passes to the caller (an
        audio format writer takes it over). Call once. */
    std::unique_ptr<juce::FileOutputStream> openStream();

    /** Renames the finished temporary file over the target; throws ToolError on failure.
        Every stream on the temporary file must be closed first. */
    void commit();

    const juce::File& getTarget() const noexcept { return target; }

    /** Writes the whole of some bytes atomically. */
    static void writeBytes (const juce::File& target, const void* data, std::size_t size);

private:
    juce::File target;
    juce::TemporaryFile temporary;
    bool committed = false;
};

} // namespace ZentraphineTool
