#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace juce
{
class File;
}

namespace SamplerEngine
{
class WaveFile;
}

namespace Importers
{

/** Reads a sample file of an imported instrument into a wave, decoded once.

    WAV files the engine's own reader plays (integer PCM and float, mono or
    stereo) are read by it, exactly as a dropped file is, loop (smpl) and all.
    Everything else JUCE's audio formats read (FLAC, Ogg Vorbis, AIFF, other
    WAV encodings) is decoded into integer PCM: 24-bit when the source has more
    than 16 bits a sample, 16-bit otherwise (a float source at 32 bits gives 24).
    An AIFF sustain loop, and a WAV loop JUCE reports, are kept.

    Only regular files are opened (not a folder, a device or a pipe), of at
    most maximumFileBytes, and decoding stops at what a wave can hold. */
class SampleFileReader
{
public:
    static constexpr std::uint64_t maximumFileBytes = std::uint64_t { 2 } << 30;

    /** None, with the reason in whyNot, when the file cannot be read as a playable wave. */
    static std::unique_ptr<SamplerEngine::WaveFile> read (const juce::File& file, std::string& whyNot);

    /** Whether the path is a regular file of at most maximumBytes (symbolic links followed). */
    static bool isRegularFileWithin (const std::string& path, std::uint64_t maximumBytes, std::string& whyNot);
};

} // namespace Importers
