#include "gui/wave/WaveInfoText.h"

#include <cstdio>

namespace SamplerGUI::WaveInfoText
{

namespace
{
    template <typename... Args>
    std::string print (const char* format, Args... args)
    {
        char text[64];
        std::snprintf (text, sizeof (text), format, args...);
        return text;
    }
}

std::string sizeText (std::int32_t bitsPerSample, std::int32_t numChannels, std::int32_t numFrames)
{
    const auto bytes = static_cast<std::uint32_t> (bitsPerSample / 8) * static_cast<std::uint32_t> (numChannels)
                       * static_cast<std::uint32_t> (numFrames);
    return bytesText (bytes);
}

std::string bytesText (std::uint32_t bytes)
{
    if (bytes <= 1023)
        return print ("%u Bytes", bytes);
    const float kilobytes = static_cast<float> (bytes) / 1024.0f;
    if (bytes < 1048576)
        return print ("%.3f KB", static_cast<double> (kilobytes));
    return print ("%.3f MB", static_cast<double> (kilobytes / 1024.0f));
}

std::string lengthText (std::int32_t numFrames, std::int32_t sampleRate)
{
    const float seconds = static_cast<float> (numFrames) / static_cast<float> (sampleRate);
    return print ("%.3fs", static_cast<double> (seconds));
}

std::string rateText (std::int32_t sampleRate)
{
    return print ("%.1fkHz", sampleRate / 1000.0);
}

std::string formatText (std::int32_t bitsPerSample, std::int32_t numChannels, bool fromFloat)
{
    return print (fromFloat ? "%dbit float %dch" : "%dbit %dch", bitsPerSample, numChannels);
}

} // namespace SamplerGUI::WaveInfoText
