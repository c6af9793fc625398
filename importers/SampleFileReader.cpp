#include "importers/SampleFileReader.h"

#include "engine/wave/WavReader.h"
#include "engine/wave/WaveFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace Importers
{

namespace
{
    constexpr int framesPerRead = 1 << 15;

    /** The first loop JUCE's reader reports, as [start, end): WAV smpl
        ("Loop0Start", "Loop0End", the end its last frame) or an AIFF sustain
        loop (markers whose positions bound the loop). */
    std::optional<std::pair<std::int64_t, std::int64_t>> loopOf (const juce::StringPairArray& metadata)
    {
        if (metadata.getValue ("NumSampleLoops", "0").getIntValue() > 0 && metadata.containsKey ("Loop0Start"))
            return std::make_pair (metadata["Loop0Start"].getLargeIntValue(), metadata["Loop0End"].getLargeIntValue() + 1);

        if (metadata.containsKey ("Loop0StartIdentifier") && metadata.getValue ("Loop0Type", "0").getIntValue() != 0)
        {
            const auto startId = metadata["Loop0StartIdentifier"];
            const auto endId = metadata["Loop0EndIdentifier"];
            std::optional<std::int64_t> start, end;
            const int cues = metadata.getValue ("NumCuePoints", "0").getIntValue();
            for (int i = 0; i < cues && i < 4096; ++i)
            {
                const auto prefix = "Cue" + juce::String (i);
                const auto id = metadata[prefix + "Identifier"];
                if (id == startId)
                    start = metadata[prefix + "Offset"].getLargeIntValue();
                if (id == endId)
                    end = metadata[prefix + "Offset"].getLargeIntValue();
            }
            if (start && end && *end > *start)
                return std::make_pair (*start, *end);
        }
        return std::nullopt;
    }

    void putLittleEndian (std::vector<std::uint8_t>& out, std::size_t at, std::int32_t value, int bytes)
    {
        for (int b = 0; b < bytes; ++b)
            out[at + static_cast<std::size_t> (b)] = static_cast<std::uint8_t> ((static_cast<std::uint32_t> (value) >> (8 * b)) & 0xFF);
    }

    std::unique_ptr<SamplerEngine::WaveFile> decodeWithJuce (const juce::File& file, std::string& whyNot)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        if (reader == nullptr)
        {
            whyNot = "not a sample file this instrument reads (WAV, FLAC, Ogg Vorbis, AIFF)";
            return nullptr;
        }

        const auto channels = static_cast<int> (reader->numChannels);
        const auto rate = reader->sampleRate;
        const int bits = reader->bitsPerSample > 16 ? 24 : 16;
        const int bytesPerSample = bits / 8;
        if (channels < 1 || channels > 2)
        {
            whyNot = std::to_string (channels) + " channels (only mono and stereo play)";
            return nullptr;
        }
        if (! (rate >= 1.0 && rate <= SamplerEngine::WaveFile::largestSampleRate))
        {
            whyNot = "a sample rate of " + std::to_string (rate) + " Hz";
            return nullptr;
        }
        const auto frames = reader->lengthInSamples;
        const auto bytesPerFrame = static_cast<std::int64_t> (channels * bytesPerSample);
        if (frames <= 0 || frames > static_cast<std::int64_t> (SamplerEngine::WaveFile::maximumDataBytes) / bytesPerFrame)
        {
            whyNot = frames <= 0 ? "no sample frames" : "more sample data than a wave can hold";
            return nullptr;
        }

        std::vector<std::uint8_t> data (static_cast<std::size_t> (frames * bytesPerFrame));
        juce::HeapBlock<int> left (framesPerRead), right (framesPerRead);
        int* destinations[2] = { left.get(), right.get() };
        const bool fromFloat = reader->usesFloatingPointData;
        const double fullScale = std::ldexp (1.0, bits - 1);

        for (std::int64_t done = 0; done < frames;)
        {
            const int count = static_cast<int> (std::min<std::int64_t> (framesPerRead, frames - done));
            if (! reader->read (destinations, channels, done, count, false))
            {
                whyNot = "the sample data could not be decoded";
                return nullptr;
            }
            for (int i = 0; i < count; ++i)
                for (int c = 0; c < channels; ++c)
                {
                    const int raw = destinations[c][i];
                    std::int32_t value;
                    if (fromFloat)
                    {
                        float f;
                        std::memcpy (&f, &raw, sizeof (f));
                        const double scaled = std::round (static_cast<double> (std::isnan (f) ? 0.0f : f) * fullScale);
                        value = static_cast<std::int32_t> (std::clamp (scaled, -fullScale, fullScale - 1.0));
                    }
                    else
                    {
                        // JUCE gives integers left-justified in 32 bits.
                        value = raw >> (32 - bits);
                    }
                    const auto at = static_cast<std::size_t> ((done + i) * bytesPerFrame + c * bytesPerSample);
                    putLittleEndian (data, at, value, bytesPerSample);
                }
            done += count;
        }

        const auto loop = loopOf (reader->metadataValues);
        return std::make_unique<SamplerEngine::WaveFile> (static_cast<std::uint16_t> (channels), static_cast<std::uint32_t> (rate),
                                                          static_cast<std::uint16_t> (bits), static_cast<std::uint32_t> (frames),
                                                          std::move (data), loop ? loop->first : 0, loop ? loop->second : frames,
                                                          loop.has_value());
    }
}

bool SampleFileReader::isRegularFileWithin (const std::string& path, std::uint64_t maximumBytes, std::string& whyNot)
{
    std::error_code error;
    const auto status = std::filesystem::status (path, error);
    if (error || ! std::filesystem::exists (status))
    {
        whyNot = "no such file";
        return false;
    }
    if (! std::filesystem::is_regular_file (status))
    {
        whyNot = std::filesystem::is_directory (status) ? "a folder, not a file" : "not a regular file";
        return false;
    }
    const auto size = std::filesystem::file_size (path, error);
    if (error || size > maximumBytes)
    {
        whyNot = error ? "its size cannot be read" : "larger than " + std::to_string (maximumBytes) + " bytes";
        return false;
    }
    return true;
}

std::unique_ptr<SamplerEngine::WaveFile> SampleFileReader::read (const juce::File& file, std::string& whyNot)
{
    const auto path = file.getFullPathName().toStdString();
    if (! isRegularFileWithin (path, maximumFileBytes, whyNot))
        return nullptr;

    if (file.hasFileExtension (".wav;.wave"))
    {
        std::string engineWhyNot;
        if (auto wave = SamplerEngine::readWavFile (path, engineWhyNot); wave != nullptr && wave->getConverter() != nullptr)
            return wave;
    }
    return decodeWithJuce (file, whyNot);
}

} // namespace Importers
