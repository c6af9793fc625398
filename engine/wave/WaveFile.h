#pragma once

#include "dsp/Wave.h"
#include "engine/core/Relaxed.h"
#include "persistence/XmlFwd.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace SamplerEngine
{

/** A zone's sample data: raw little-endian integer PCM (8, 16, 24 or 32 bits,
    frames interleaved) exactly as the WAV file stored it, its format, and its
    loop points. A float file is held as 32-bit integer PCM (readWavFile). Samples
    are converted to float when read, by a converter chosen once per wave from
    the bit depth and channel count.

    The loop is frames loopStart … loopEnd - 1: loopEnd is where a voice wraps,
    and may be numSamples, for a loop through the last frame.

    The format and data never change once the wave is built, so the data is
    shared (immutable) between the wave and its copies: a state save copies the
    wave under the edit lock without copying its samples, and writes the
    samples after the lock is released. The loop points are moved by the
    editor's wave view on the message thread while voices read them on the
    audio thread, so they are relaxed atomics. */
class WaveFile final : public DSP::Wave
{
public:
    /** Turns one stored sample into a float. */
    using Converter = float (*) (const WaveFile& wave, std::int32_t channel, std::uint32_t frame) noexcept;

    /** OFF. */
    WaveFile() noexcept = default;

    /** OFF: builds a usable wave (formatTag 1) from a format and raw data; the loop
        points are clamped into 0 … numSamples - 1 and the converters chosen.
        A frame count the data cannot cover is cut to the frames it holds. Used
        by the WAV and document readers. */
    WaveFile (std::uint16_t numChannels, std::uint32_t sampleRate, std::uint16_t bitsPerSample,
              std::uint32_t numSamples, std::vector<std::uint8_t> data,
              std::int64_t loopStart, std::int64_t loopEnd, bool looped);
    /** OFF: the same over bytes shared with their holder (the document reader's
        decoded text): they are never changed once shared. */
    static std::unique_ptr<WaveFile> sharingData (std::uint16_t numChannels, std::uint32_t sampleRate,
                                                  std::uint16_t bitsPerSample, std::uint32_t numSamples,
                                                  std::shared_ptr<const std::vector<std::uint8_t>> data,
                                                  std::int64_t loopStart, std::int64_t loopEnd, bool looped);

    /** CT: a copy of the format and of the loop points as they are now, sharing
        the sample data (no copy of the samples is made). */
    WaveFile (const WaveFile& other);
    WaveFile& operator= (const WaveFile&) = delete;

    /** RT, CT. A wave without a converter (a width other than 8, 16, 24 or 32 bits, more
        than two channels) reads as silence, and so does a frame at or past the end. Inline (and the class
        final) so a voice holding a WaveFile pays one indirect call per sample. */
    float getSample (std::int32_t channel, std::uint32_t frame) const noexcept override
    {
        if (converter == nullptr || frame >= numSamples)
            return 0.0f;

        return converter (*this, channel, frame);
    }

    // RT, CT: the format, fixed once the wave is built.
    std::int32_t getNumChannels() const noexcept override { return numChannels; }
    std::int32_t getSampleRate() const noexcept override { return static_cast<std::int32_t> (sampleRate); }
    std::int32_t getBitsPerSample() const noexcept override { return bitsPerSample; }
    std::int32_t getNumSamples() const noexcept override { return static_cast<std::int32_t> (numSamples); }

    std::uint16_t getFormatTag() const noexcept { return formatTag; }
    /** The frame count as stored (unsigned). */
    std::uint32_t getNumFrames() const noexcept { return numSamples; }

    // The loop. Getters RT, CT; setters CT.
    std::uint32_t getLoopStart() const noexcept { return loopStart; }
    std::uint32_t getLoopEnd() const noexcept { return loopEnd; }
    bool isLooped() const noexcept { return looped; }
    /** Stores the frame clamped: negative to 0, at or past numSamples to numSamples - 1. */
    void setLoopStart (std::int64_t frame) noexcept;
    /** Stores the frame clamped: negative to 0, at or past numSamples to numSamples. */
    void setLoopEnd (std::int64_t frame) noexcept;

    /** RT, CT: the file this wave was read from held 32-bit floats (now integer PCM). */
    bool cameFromFloat() const noexcept { return fromFloat; }
    /** CT: how many of the file's float samples lay beyond full scale and were
        clipped when it was read (0 for integer files and documents). */
    std::uint64_t getClippedFloatCount() const noexcept { return floatsClipped; }
    /** CT: the MIDI unity note (0 … 127) of the file's smpl chunk, or -1 when it
        had none. Like the two above, known only to a wave read from a file:
        documents do not keep it. */
    std::int32_t getUnityNote() const noexcept { return unityNote; }
    /** CT: the format as the editor and the tool show it: "24-bit stereo",
        "32-bit float mono", "12-bit mono (plays as silence)". */
    std::string describeFormat() const;

    /** RT, CT. */
    const std::vector<std::uint8_t>& getData() const noexcept { return data != nullptr ? *data : noData(); }
    /** RT, CT: the first byte of the data (null for a wave built empty). */
    const std::uint8_t* getBytes() const noexcept { return bytes; }
    /** RT, CT: the same bytes, shared: they outlive the wave for as long as the holder keeps them. */
    std::shared_ptr<const std::vector<std::uint8_t>> shareData() const noexcept { return data; }
    /** RT, CT: how many bytes of the data a document holds: what the header
        promises, never more than the wave holds. */
    std::size_t getDocumentByteCount() const noexcept;

    /** RT, CT: the converter for the current bitsPerSample and numChannels, or null when there is none. */
    Converter getToFloatLambdaFunction() const noexcept;
    /** RT, CT: the stored converter (null when the format has none). */
    Converter getConverter() const noexcept { return converter; }

    /** The highest sample rate a wave can have: documents hold it as a 32-bit signed number. */
    static constexpr std::uint32_t largestSampleRate = 0x7FFFFFFF;
    /** The most sample data a wave can hold: its base64 text must stay within
        the 2^31 - 1 characters libxml2 can hold in one text node, or a document
        holding it could be neither written nor read back. */
    static constexpr std::size_t maximumDataBytes = std::size_t { 0x7FFFFFFF } / 4 * 3;
    /** RT, CT: a format both readers take: at least one channel, a sample rate of 1 …
        largestSampleRate, at least 8 bits a sample. Anything else is not a
        wave this instrument can play (a rate of 0 would never move a voice). */
    static bool isPlayableFormat (std::uint16_t channels, std::uint32_t sampleRate, std::uint16_t bits) noexcept;

    /** CT: writes the `wave` element; its `data` holds the samples' base64
        text, which a text writer encodes in pieces straight from them. */
    void writeXml (Persistence::ElementWriter& writer) const;
    /** CT: the `wave` element. */
    xmlNode* toXml() const;
    /** CT: none when the element is not a `wave`, or the wave is dropped (a number
        missing, negative or absurd, or data shorter than the header promises);
        throws Persistence::ParseError for a number that does not parse. */
    static std::unique_ptr<WaveFile> fromXml (const xmlNode* element);

private:
    struct SharedData {};
    WaveFile (SharedData, std::uint16_t numChannels, std::uint32_t sampleRate, std::uint16_t bitsPerSample,
              std::uint32_t numSamples, std::shared_ptr<const std::vector<std::uint8_t>> data,
              std::int64_t loopStart, std::int64_t loopEnd, bool looped);

    friend std::unique_ptr<WaveFile> readWavFile (const std::string& path, std::string& whyNot);
    static std::uint32_t clampFrame (std::int64_t frame, std::uint32_t numSamples) noexcept;

    Converter converter = nullptr;
    std::uint16_t formatTag = 0xFFFF;
    std::uint16_t numChannels = 0xFFFF;
    std::uint32_t sampleRate = 0xFFFFFFFF;
    std::uint16_t bitsPerSample = 0xFFFF;
    std::uint32_t numSamples = 0xFFFFFFFF;
    Relaxed<std::uint32_t> loopStart { 0xFFFFFFFF };
    Relaxed<std::uint32_t> loopEnd { 0xFFFFFFFF };
    bool looped = false;
    bool fromFloat = false;
    std::uint64_t floatsClipped = 0;
    std::int32_t unityNote = -1;
    std::shared_ptr<const std::vector<std::uint8_t>> data;   // never changed once the wave is built
    const std::uint8_t* bytes = nullptr;                      // data's bytes, for the converters

    static const std::vector<std::uint8_t>& noData() noexcept;
};

} // namespace SamplerEngine
