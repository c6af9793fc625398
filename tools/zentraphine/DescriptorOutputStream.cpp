#include "tools/zentraphine/DescriptorOutputStream.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace ZentraphineTool
{

DescriptorOutputStream::DescriptorOutputStream (int fileDescriptor, std::string& problemText)
    : descriptor (fileDescriptor), problem (problemText)
{
    buffer.reserve (bufferSize);
}

DescriptorOutputStream::~DescriptorOutputStream()
{
    flush();
}

void DescriptorOutputStream::fail (int error)
{
    if (problem.empty())
        problem = error == 0 ? std::string ("the system wrote nothing and gave no reason") : std::strerror (error);
}

bool DescriptorOutputStream::writeAll (const char* data, size_t numBytes)
{
    while (numBytes > 0)
    {
        const auto written = ::write (descriptor, data, numBytes);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
        {
            fail (written < 0 ? errno : 0);
            return false;
        }
        data += written;
        numBytes -= static_cast<size_t> (written);
    }
    return true;
}

void DescriptorOutputStream::flush()
{
    if (! buffer.empty() && ! failed())
        writeAll (buffer.data(), buffer.size());
    buffer.clear();
}

bool DescriptorOutputStream::setPosition (juce::int64 newPosition)
{
    flush();
    if (failed())
        return false;
    if (::lseek (descriptor, static_cast<off_t> (newPosition), SEEK_SET) < 0)
    {
        fail (errno);
        return false;
    }
    position = newPosition;
    return true;
}

juce::int64 DescriptorOutputStream::getPosition()
{
    return position;
}

bool DescriptorOutputStream::write (const void* data, size_t numBytes)
{
    if (failed())
        return false;
    const auto* bytes = static_cast<const char*> (data);
    position += static_cast<juce::int64> (numBytes);
    if (buffer.size() + numBytes <= bufferSize)
    {
        buffer.insert (buffer.end(), bytes, bytes + numBytes);
        return true;
    }
    flush();
    if (failed())
        return false;
    if (numBytes >= bufferSize)
        return writeAll (bytes, numBytes);
    buffer.insert (buffer.end(), bytes, bytes + numBytes);
    return ! failed();
}

} // namespace ZentraphineTool
