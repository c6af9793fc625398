#include "engine/wave/WavReader.h"

#include "engine/wave/WaveFile.h"

#include "dsp/PcmDecoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <optional>
#include <utility>

namespace SamplerEngine
{

namespace
{

constexpr std::size_t chunkHeaderBytes = 8;
constexpr std::uint32_t fmtMinimumBytes = 16;
constexpr std::uint32_t smplMinimumBytes = 60;
constexpr std::uint16_t integerPcmFormatTag = 1;
constexpr std::uint16_t floatFormatTag = 3;
constexpr std::uint16_t extensibleFormatTag = 0xFFFE;
constexpr std::uint32_t extensibleFmtBytes = 40;
constexpr std::uint16_t floatBits = 32;
constexpr std::uint16_t mostChannels = 2;

// Offsets inside a fmt chunk.
constexpr std::size_t fmtFormatTagOffset = 0;
constexpr std::size_t fmtChannelsOffset = 2;
constexpr std::size_t fmtSampleRateOffset = 4;
constexpr std::size_t fmtBitsPerSampleOffset = 14;
constexpr std::size_t fmtSubFormatOffset = 24;   // extensible: the sub-format GUID
/** Bytes 2 … 15 of the sub-format GUID of every standard format (the first
    two are the format tag). */
constexpr std::array<std::uint8_t, 14> standardSubFormatTail { 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                                               0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71 };

// Offsets inside a smpl chunk: the MIDI unity note, the loop count, then the
// first loop record's start and end.
constexpr std::size_t smplUnityNoteOffset = 12;
constexpr std::uint32_t highestMidiNote = 127;
constexpr std::size_t smplLoopCountOffset = 28;
constexpr std::size_t smplFirstLoopStartOffset = 44;
constexpr std::size_t smplFirstLoopEndOffset = 48;
constexpr std::size_t smplBytesUsed = smplFirstLoopEndOffset + 4;

std::uint16_t readLittleEndian16 (const std::uint8_t* bytes) noexcept
{
    return static_cast<std::uint16_t> (bytes[0] | (bytes[1] << 8));
}

std::uint32_t readLittleEndian32 (const std::uint8_t* bytes) noexcept
{
    return static_cast<std::uint32_t> (bytes[0])
         | (static_cast<std::uint32_t> (bytes[1]) << 8)
         | (static_cast<std::uint32_t> (bytes[2]) << 16)
         | (static_cast<std::uint32_t> (bytes[3]) << 24);
}

bool hasId (const std::uint8_t* bytes, const char* id) noexcept
{
    return std::memcmp (bytes, id, 4) == 0;
}

/** The open file with its size and the reader's position in it. Every read is
    checked against the size first, so no chunk length is ever trusted. */
struct WavInput
{
    std::ifstream stream;
    std::uint64_t size = 0;
    std::uint64_t position = 0;

    std::uint64_t remaining() const noexcept { return size - position; }

    bool read (void* destination, std::uint64_t count)
    {
        if (count > remaining())
            return false;

        stream.read (static_cast<char*> (destination), static_cast<std::streamsize> (count));
        const auto got = static_cast<std::uint64_t> (stream.gcount());
        position += got;
        return got == count;
    }

    /** Moves to an absolute offset, never past the end of the file. */
    void seek (std::uint64_t offset)
    {
        position = std::min (offset, size);
        stream.clear();
        stream.seekg (static_cast<std::streamoff> (position));
    }
};

struct ChunkHeader
{
    std::array<std::uint8_t, 4> id {};
    std::uint32_t length = 0;
};

std::optional<ChunkHeader> readChunkHeader (WavInput& input)
{
    std::array<std::uint8_t, chunkHeaderBytes> bytes {};
    if (! input.read (bytes.data(), bytes.size()))
        return std::nullopt;

    ChunkHeader header;
    std::copy_n (bytes.begin(), 4, header.id.begin());
    header.length = readLittleEndian32 (bytes.data() + 4);
    return header;
}

struct FormatFields
{
    std::uint16_t formatTag = 0;   // integer PCM or float; an extensible file's sub-format
    std::uint16_t numChannels = 0;
    std::uint32_t sampleRate = 0;
    std::uint16_t bitsPerSample = 0;
};

/** The format tag that decides how samples are stored: an extensible file's
    sub-format, when it is a standard one. */
std::uint16_t storedFormatTag (const std::uint8_t* fmt, std::uint32_t length) noexcept
{
    const auto tag = readLittleEndian16 (fmt + fmtFormatTagOffset);
    if (tag != extensibleFormatTag)
        return tag;
    if (length < extensibleFmtBytes
        || ! std::equal (standardSubFormatTail.begin(), standardSubFormatTail.end(), fmt + fmtSubFormatOffset + 2))
        return extensibleFormatTag;
    return readLittleEndian16 (fmt + fmtSubFormatOffset);
}

/** The fields of a fmt chunk, or none (with the reason) when it is short, runs
    past the end of the file or holds neither integer PCM nor 32-bit float. */
std::optional<FormatFields> readFormatChunk (WavInput& input, std::uint32_t length, std::string& whyNot)
{
    if (length < fmtMinimumBytes || length > input.remaining())
    {
        whyNot = "its fmt chunk is broken";
        return std::nullopt;
    }

    std::array<std::uint8_t, extensibleFmtBytes> bytes {};
    const auto kept = std::min<std::uint32_t> (length, extensibleFmtBytes);
    if (! input.read (bytes.data(), kept))
    {
        whyNot = "its fmt chunk is broken";
        return std::nullopt;
    }

    FormatFields fields;
    fields.formatTag = storedFormatTag (bytes.data(), kept);
    fields.numChannels = readLittleEndian16 (bytes.data() + fmtChannelsOffset);
    fields.sampleRate = readLittleEndian32 (bytes.data() + fmtSampleRateOffset);
    fields.bitsPerSample = readLittleEndian16 (bytes.data() + fmtBitsPerSampleOffset);

    if (fields.formatTag != integerPcmFormatTag && fields.formatTag != floatFormatTag)
    {
        whyNot = "it holds neither integer PCM nor float samples (format " + std::to_string (fields.formatTag) + ")";
        return std::nullopt;
    }
    if (fields.formatTag == floatFormatTag && fields.bitsPerSample != floatBits)
    {
        whyNot = "it holds " + std::to_string (fields.bitsPerSample) + "-bit floats (only 32-bit floats play)";
        return std::nullopt;
    }
    return fields;
}

struct LoopPoints
{
    std::int64_t start = 0;
    std::int64_t end = 0;
};

enum class SamplerChunkResult { noLoop, loop, broken };

/** The first loop of a smpl chunk, and its unity note when that is a MIDI note
    (0 … 127). A chunk under 60 bytes is skipped; one that runs past the end of
    the file breaks the read. */
SamplerChunkResult readSamplerChunk (WavInput& input, std::uint32_t length, LoopPoints& loop, std::int32_t& unityNote)
{
    if (length < smplMinimumBytes)
        return SamplerChunkResult::noLoop;

    if (length > input.remaining())
        return SamplerChunkResult::broken;

    std::array<std::uint8_t, smplBytesUsed> bytes {};
    if (! input.read (bytes.data(), bytes.size()))
        return SamplerChunkResult::broken;

    if (const auto note = readLittleEndian32 (bytes.data() + smplUnityNoteOffset); note <= highestMidiNote)
        unityNote = static_cast<std::int32_t> (note);

    if (readLittleEndian32 (bytes.data() + smplLoopCountOffset) == 0)
        return SamplerChunkResult::noLoop;

    // The stored end is the loop's last frame; the wave's loop end is the
    // frame after it, where a voice wraps (one past the last frame at most).
    loop.start = readLittleEndian32 (bytes.data() + smplFirstLoopStartOffset);
    loop.end = static_cast<std::int64_t> (readLittleEndian32 (bytes.data() + smplFirstLoopEndOffset)) + 1;
    return SamplerChunkResult::loop;
}

/** The sample data of a data chunk. A length that claims more than the file
    holds is cut to what is really there, so a lying header can never make the
    reader allocate more than the file's size. */
std::optional<std::vector<std::uint8_t>> readDataChunk (WavInput& input, std::uint32_t length)
{
    const auto available = std::min<std::uint64_t> (length, input.remaining());
    if (available > WaveFile::maximumDataBytes)
        return std::nullopt;   // more than a document could ever carry
    std::vector<std::uint8_t> bytes (static_cast<std::size_t> (available));

    if (! bytes.empty() && ! input.read (bytes.data(), bytes.size()))
        return std::nullopt;

    return bytes;
}

bool openWavInput (const std::string& path, WavInput& input)
{
    std::error_code error;
    const auto size = std::filesystem::file_size (path, error);
    if (error)
        return false;

    input.stream.open (path, std::ios::binary);
    input.size = size;
    return input.stream.is_open();
}

bool readRiffWaveHeader (WavInput& input)
{
    std::array<std::uint8_t, 12> bytes {};
    return input.read (bytes.data(), bytes.size())
        && hasId (bytes.data(), "RIFF")
        && hasId (bytes.data() + 8, "WAVE");
}

struct WavContents
{
    FormatFields format;
    std::vector<std::uint8_t> samples;
    std::optional<LoopPoints> loop;
    std::int32_t unityNote = -1;
};

/** Walks the chunks until both a fmt and a data chunk have been seen, so a smpl
    chunk after both is never read. None, with the reason, when the file is not
    a usable WAV file. */
std::optional<WavContents> readWavContents (const std::string& path, std::string& whyNot)
{
    WavInput input;
    if (! openWavInput (path, input))
    {
        whyNot = "it cannot be opened";
        return std::nullopt;
    }
    if (! readRiffWaveHeader (input))
    {
        whyNot = "it is not a RIFF WAVE file";
        return std::nullopt;
    }

    std::optional<FormatFields> format;
    std::optional<std::vector<std::uint8_t>> samples;
    std::optional<LoopPoints> loop;
    std::int32_t unityNote = -1;

    while (! (format && samples))
    {
        const auto header = readChunkHeader (input);
        if (! header)
            break;

        const auto chunkStart = input.position;

        if (hasId (header->id.data(), "fmt "))
        {
            format = readFormatChunk (input, header->length, whyNot);
            if (! format)
                return std::nullopt;
        }
        else if (hasId (header->id.data(), "smpl"))
        {
            LoopPoints points;
            const auto result = readSamplerChunk (input, header->length, points, unityNote);
            if (result == SamplerChunkResult::broken)
            {
                whyNot = "its smpl chunk runs past the end of the file";
                return std::nullopt;
            }
            if (result == SamplerChunkResult::loop)
                loop = points;
        }
        else if (hasId (header->id.data(), "data"))
        {
            samples = readDataChunk (input, header->length);
            if (! samples)
            {
                whyNot = "its data cannot be read or is too large";
                return std::nullopt;
            }
        }

        // Chunks sit at even offsets: an odd length is followed by a pad byte.
        const auto paddedLength = static_cast<std::uint64_t> (header->length) + (header->length & 1u);
        input.seek (chunkStart + paddedLength);
    }

    if (! format || ! samples)
        whyNot = format ? "it has no data chunk" : "it has no fmt chunk";
    else if (! WaveFile::isPlayableFormat (format->numChannels, format->sampleRate, format->bitsPerSample))
        whyNot = "its format is unusable (" + std::to_string (format->numChannels) + " channels, "
               + std::to_string (format->sampleRate) + " Hz, " + std::to_string (format->bitsPerSample) + " bits)";
    else if (format->numChannels > mostChannels)
        whyNot = "it has " + std::to_string (format->numChannels) + " channels (only mono and stereo play)";
    else
        return WavContents { *format, std::move (*samples), loop, unityNote };
    return std::nullopt;
}

/** Float samples as 32-bit integer PCM, in place: round (v × 2^31), clipped to
    the integer range; NaN gives 0. Gives the number of samples beyond full
    scale (above 1.0 or below -1.0), which the clipping changed. */
std::uint64_t floatToInteger (std::vector<std::uint8_t>& samples) noexcept
{
    constexpr double fullScale = 2147483648.0;
    std::uint64_t beyondFullScale = 0;
    for (std::size_t at = 0; at + 4 <= samples.size(); at += 4)
    {
        const auto bits = static_cast<std::uint32_t> (DSP::PcmDecoder::loadSample<32> (samples.data() + at));
        float value;
        std::memcpy (&value, &bits, sizeof (value));
        if (value > 1.0f || value < -1.0f)
            ++beyondFullScale;
        const double scaled = std::nearbyint (static_cast<double> (value) * fullScale);
        const auto integer = ! (scaled == scaled) ? 0
                           : static_cast<std::int32_t> (std::clamp (scaled, -fullScale, fullScale - 1.0));
        const auto stored = static_cast<std::uint32_t> (integer);
        for (std::size_t byte = 0; byte < 4; ++byte)
            samples[at + byte] = static_cast<std::uint8_t> (stored >> (8 * byte));
    }
    return beyondFullScale;
}

std::unique_ptr<WaveFile> makeWave (WavContents contents, std::uint64_t& floatsClipped)
{
    const auto& format = contents.format;
    const auto bytesPerFrame = static_cast<std::uint32_t> (format.bitsPerSample / 8) * format.numChannels;
    const auto numSamples = static_cast<std::uint32_t> (contents.samples.size()) / bytesPerFrame;

    const bool fromFloat = format.formatTag == floatFormatTag;
    if (fromFloat)
        floatsClipped = floatToInteger (contents.samples);

    // Without a sampler loop the whole wave is the loop; the constructor clamps
    // both points into the wave and chooses the converter.
    const auto looped = contents.loop.has_value();
    const auto loop = contents.loop.value_or (LoopPoints { 0, static_cast<std::int64_t> (numSamples) });

    return std::make_unique<WaveFile> (format.numChannels, format.sampleRate, format.bitsPerSample, numSamples,
                                       std::move (contents.samples), loop.start, loop.end, looped);
}

} // namespace

std::unique_ptr<WaveFile> readWavFile (const std::string& path, std::string& whyNot)
{
    // Buffers are bounded by the file's size, but a large file can still
    // exhaust memory; that is a failed read like any other.
    whyNot.clear();
    try
    {
        auto contents = readWavContents (path, whyNot);
        if (! contents)
            return nullptr;
        const bool fromFloat = contents->format.formatTag == floatFormatTag;
        const auto unityNote = contents->unityNote;
        std::uint64_t floatsClipped = 0;
        auto wave = makeWave (std::move (*contents), floatsClipped);
        wave->fromFloat = fromFloat;
        wave->floatsClipped = floatsClipped;
        wave->unityNote = unityNote;
        return wave;
    }
    catch (const std::bad_alloc&)
    {
        whyNot = "there is not enough memory for it";
        return nullptr;
    }
}

std::unique_ptr<WaveFile> readWavFile (const std::string& path)
{
    std::string whyNot;
    return readWavFile (path, whyNot);
}

} // namespace SamplerEngine
