#pragma once

#include "dsp/Wave.h"
#include "engine/Relaxed.h"
#include "persistence/XmlFwd.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace SamplerEngine
{

/** A zone's sample data: raw little-endian integer PCM exactly as the WAV file
    stored it (frames interleaved), its format, and its loop points. Samples are
    converted to float when read, by a converter chosen once per wave from the
    bit depth and channel count.

    The format and data never change once the wave is built. The loop points are
    moved by the editor's wave view on the message thread while voices read them
    on the audio thread, so they are relaxed atomics. */
class WaveFile final : public DSP::Wave
{
public:
    /** Turns one stored sample into a float. */
    using Converter = float (*) (const WaveFile& wave, std::int32_t channel, std::uint32_t frame) noexcept;
    /** Turns channels 0 and 1 of a list of stored frames into floats. */
    using BlockConverter = void (*) (const WaveFile& wave, const std::uint32_t* frames, std::size_t count,
                                     float* left, float* right) noexcept;

    WaveFile() noexcept = default;

    /** Builds a usable wave (formatTag 1) from a format and raw data; the loop
        points are clamped into 0 … numSamples - 1 and the converters chosen.
        A frame count the data cannot cover is cut to the frames it holds. Used
        by the WAV and document readers. */
    WaveFile (std::uint16_t numChannels, std::uint32_t sampleRate, std::uint16_t bitsPerSample,
              std::uint32_t numSamples, std::vector<std::uint8_t> data,
              std::int64_t loopStart, std::int64_t loopEnd, bool looped);

    /** A wave without a converter (24-bit, more than two channels) reads as
        silence, and so does a frame at or past the end. Inline (and the class
        final) so a voice holding a WaveFile pays one indirect call per sample. */
    float getSample (std::int32_t channel, std::uint32_t frame) const noexcept override
    {
        if (converter == nullptr || frame >= numSamples)
            return 0.0f;

        return converter (*this, channel, frame);
    }

    /** Channels 0 and 1 of frames[i] into left[i] and right[i] for every i below
        count: the values getSample gives, with one indirect call for the whole
        block instead of two per frame. For a voice that works out its block's
        frame positions first. */
    void getFrames (const std::uint32_t* frames, std::size_t count, float* left, float* right) const noexcept;

    std::int32_t getNumChannels() const noexcept override { return numChannels; }
    std::int32_t getSampleRate() const noexcept override { return static_cast<std::int32_t> (sampleRate); }
    std::int32_t getBitsPerSample() const noexcept override { return bitsPerSample; }
    std::int32_t getNumSamples() const noexcept override { return static_cast<std::int32_t> (numSamples); }

    std::uint16_t getFormatTag() const noexcept { return formatTag; }
    /** The frame count as stored (unsigned). */
    std::uint32_t getNumFrames() const noexcept { return numSamples; }

    std::uint32_t getLoopStart() const noexcept { return loopStart; }
    std::uint32_t getLoopEnd() const noexcept { return loopEnd; }
    bool isLooped() const noexcept { return looped; }
    /** Stores the frame clamped: negative to 0, at or past numSamples to numSamples - 1. */
    void setLoopStart (std::int64_t frame) noexcept;
    void setLoopEnd (std::int64_t frame) noexcept;

    const std::vector<std::uint8_t>& getData() const noexcept { return data; }

    /** The converter for the current bitsPerSample and numChannels, or null when there is none. */
    Converter getToFloatLambdaFunction() const noexcept;
    /** The block converter for the current format, or null when there is none. */
    BlockConverter getBlockConverter() const noexcept;
    /** The stored converter (null when the format has none). */
    Converter getConverter() const noexcept { return converter; }

    /** The highest sample rate a wave can have: documents hold it as a 32-bit signed number. */
    static constexpr std::uint32_t largestSampleRate = 0x7FFFFFFF;
    /** The most sample data a wave can hold: its base64 text must stay within
        the 2^31 - 1 characters libxml2 can hold in one text node, or a document
        holding it could be neither written nor read back. */
    static constexpr std::size_t maximumDataBytes = std::size_t { 0x7FFFFFFF } / 4 * 3;
    /** A format both readers take: at least one channel, a sample rate of 1 …
        largestSampleRate, at least 8 bits a sample. Anything else is not a
        wave this instrument can play (a rate of 0 would never move a voice). */
    static bool isPlayableFormat (std::uint16_t channels, std::uint32_t sampleRate, std::uint16_t bits) noexcept;

    xmlNode* toXml() const;
    /** None when the element is not a `wave`, or the wave is dropped (a number
        missing, negative or absurd, or data shorter than the header promises);
        throws Persistence::ParseError for a number that does not parse. */
    static std::unique_ptr<WaveFile> fromXml (const xmlNode* element);

private:
    friend std::unique_ptr<WaveFile> readWavFile (const std::string& path);
    static std::uint32_t clampFrame (std::int64_t frame, std::uint32_t numSamples) noexcept;

    Converter converter = nullptr;
    BlockConverter blockConverter = nullptr;
    std::uint16_t formatTag = 0xFFFF;
    std::uint16_t numChannels = 0xFFFF;
    std::uint32_t sampleRate = 0xFFFFFFFF;
    std::uint16_t bitsPerSample = 0xFFFF;
    std::uint32_t numSamples = 0xFFFFFFFF;
    Relaxed<std::uint32_t> loopStart { 0xFFFFFFFF };
    Relaxed<std::uint32_t> loopEnd { 0xFFFFFFFF };
    bool looped = false;
    std::vector<std::uint8_t> data;
};

/** Reads an integer-PCM WAV file (8/16-bit give converters). None when the file
    cannot be opened or is not a usable RIFF/WAVE file (isPlayableFormat, and no
    more than maximumDataBytes of data); never reads past its buffers and never
    allocates more than the file holds. */
std::unique_ptr<WaveFile> readWavFile (const std::string& path);

} // namespace SamplerEngine
