#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace ZentraphineTool
{

/** A buffered juce::OutputStream onto an open file descriptor that knows why
    a write failed. Short writes are continued and interrupted ones repeated;
    the first failure's reason (the system's words for it, e.g. "No space left
    on device") is kept, and every write after it fails (also when the problem
    text was already set by someone else). The descriptor stays
    the caller's: the stream only writes to it and moves in it. */
class DescriptorOutputStream : public juce::OutputStream
{
public:
    /** Failures are also told to problemText (when it is empty), which must
        outlive the stream: the stream's last bytes are written when it is
        destroyed, often by its owner (a WAV writer) long after the last call. */
    DescriptorOutputStream (int fileDescriptor, std::string& problemText);
    ~DescriptorOutputStream() override;

    void flush() override;
    bool setPosition (juce::int64 newPosition) override;
    juce::int64 getPosition() override;
    bool write (const void* data, size_t numBytes) override;

    bool failed() const noexcept { return ! problem.empty(); }

private:
    static constexpr size_t bufferSize = 1 << 16;

    bool writeAll (const char* data, size_t numBytes);
    void fail (int error);

    int descriptor;
    juce::int64 position = 0;   // where the next byte goes, buffered bytes included
    std::vector<char> buffer;
    std::string& problem;
};

} // namespace ZentraphineTool
