// Feeds arbitrary bytes to the WAV reader through a real file, then reads every
// sample of a wave it accepts and checks the invariants voices rely on.

#include "engine/wave/WavReader.h"
#include "engine/wave/WaveFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{

/** One file per fuzzing process, so parallel jobs never overwrite each other's
    input. Each input's file is removed once read, so nothing is left behind. */
const std::string& inputPath()
{
    static const std::string path = (std::filesystem::temp_directory_path()
                                     / ("fuzz_wav_reader_" + std::to_string (::getpid()) + ".wav")).string();
    return path;
}

void require (bool condition, const char* what)
{
    if (! condition)
    {
        std::fprintf (stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

void checkWave (const SamplerEngine::WaveFile& wave)
{
    const auto frames = wave.getNumFrames();
    const auto lastFrame = frames == 0 ? 0u : frames - 1;
    const auto bytesPerFrame = static_cast<std::uint64_t> (wave.getBitsPerSample() / 8) * static_cast<std::uint64_t> (wave.getNumChannels());

    require (wave.getFormatTag() == 1, "format tag is 1");
    require (wave.getBitsPerSample() >= 8 && wave.getNumChannels() >= 1, "usable format");
    require (wave.getData().size() >= frames * bytesPerFrame, "data covers the frames");
    require (wave.getLoopStart() <= lastFrame, "loop start inside the wave");
    require (wave.getLoopEnd() <= frames, "loop end inside the wave or just after its last frame");
    require (wave.getNumChannels() <= 2, "mono or stereo");
    require (wave.getConverter() == wave.getToFloatLambdaFunction(), "converter matches the format");

    for (std::uint32_t frame = 0; frame < frames; ++frame)
        for (std::int32_t channel = 0; channel < 2; ++channel)
        {
            const auto sample = wave.getSample (channel, frame);
            require (sample >= -1.0f && sample <= 1.0f, "sample in range");
            require (wave.getConverter() != nullptr || sample == 0.0f, "a wave without converter is silent");
        }

    require (wave.getSample (0, frames) == 0.0f && wave.getSample (1, frames) == 0.0f, "past the end is silent");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* bytes, std::size_t size)
{
    {
        std::ofstream out (inputPath(), std::ios::binary | std::ios::trunc);
        out.write (reinterpret_cast<const char*> (bytes), static_cast<std::streamsize> (size));
    }

    const auto wave = SamplerEngine::readWavFile (inputPath());
    std::remove (inputPath().c_str());

    if (wave != nullptr)
        checkWave (*wave);

    return 0;
}
