#pragma once

#include <cstdint>
#include <string>

/** The texts of the wave view's information line, free of any toolkit. */
namespace SamplerGUI::WaveInfoText
{

/** The wave's data size: "1023 Bytes", "344.531 KB", "1.000 MB". The byte
    count is bits / 8 × channels × frames in unsigned 32-bit arithmetic. */
std::string sizeText (std::int32_t bitsPerSample, std::int32_t numChannels, std::int32_t numFrames);
std::string bytesText (std::uint32_t bytes);
/** The length in seconds: "2.000s". */
std::string lengthText (std::int32_t numFrames, std::int32_t sampleRate);
/** The sample rate in kHz: "44.1kHz". */
std::string rateText (std::int32_t sampleRate);
/** The sample format: "16bit 2ch", "32bit float 1ch" for a wave read from a float file. */
std::string formatText (std::int32_t bitsPerSample, std::int32_t numChannels, bool fromFloat = false);

} // namespace SamplerGUI::WaveInfoText
