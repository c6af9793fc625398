#include "engine/WaveFile.h"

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

/** Scales a stored integer sample to -1.0 … just below +1.0. Every 8-, 16- and
    24-bit value times a power of two is exact in single precision, so the float
    product is bit for bit the double product rounded to float; a 32-bit value
    is rounded to float first, which gives the same float (scaling by a power
    of two commutes with the rounding). */
constexpr float thirtyTwoBitScale = 1.0f / 2147483648.0f;
constexpr float twentyFourBitScale = 1.0f / 8388608.0f;
constexpr float sixteenBitScale = 1.0f / 32768.0f;
constexpr float eightBitScale = 1.0f / 128.0f;
constexpr int eightBitOffset = 128;

/** One converter per format: the channel count and sample width are template
    arguments, so each instance is a fixed offset calculation, a load and a
    multiplication. A stereo wave masks the channel to 0 or 1 so a wrong channel
    can never step into the next frame. */
template <std::uint32_t bytesPerSample, std::uint32_t channels>
float convertSample (const WaveFile& wave, std::int32_t channel, std::uint32_t frame) noexcept
{
    static_assert (bytesPerSample >= 1 && bytesPerSample <= 4);
    static_assert (channels == 1 || channels == 2);

    const auto channelIndex = channels == 2 ? (static_cast<std::uint32_t> (channel) & 1u) : 0u;
    const auto raw = static_cast<float> (WaveFile::loadFrameSample<bytesPerSample * 8, channels> (wave.getData().data(), frame, channelIndex));

    if constexpr (bytesPerSample == 4)
        return raw * thirtyTwoBitScale;
    else if constexpr (bytesPerSample == 3)
        return raw * twentyFourBitScale;
    else if constexpr (bytesPerSample == 2)
        return raw * sixteenBitScale;
    else
        return raw * eightBitScale;
}

/** The block form of convertSample: the format is fixed for the whole loop,
    which the compiler can then keep tight. Frames past the end are silent. */
template <std::uint32_t bytesPerSample, std::uint32_t channels>
void convertBlock (const WaveFile& wave, const std::uint32_t* frames, std::size_t count, float* left, float* right) noexcept
{
    const auto numFrames = wave.getNumFrames();

    for (std::size_t i = 0; i < count; ++i)
    {
        const auto frame = frames[i];
        if (frame >= numFrames)
        {
            left[i] = right[i] = 0.0f;
            continue;
        }

        left[i] = convertSample<bytesPerSample, channels> (wave, 0, frame);
        right[i] = channels == 2 ? convertSample<bytesPerSample, channels> (wave, 1, frame) : left[i];
    }
}

template <typename Function, template <std::uint32_t, std::uint32_t> class Pick>
Function pickFormat (std::uint16_t bits, std::uint16_t channels) noexcept
{
    if (channels != 1 && channels != 2)
        return nullptr;
    const bool mono = channels == 1;
    switch (bits)
    {
        case 8:  return mono ? Pick<1, 1>::function : Pick<1, 2>::function;
        case 16: return mono ? Pick<2, 1>::function : Pick<2, 2>::function;
        case 24: return mono ? Pick<3, 1>::function : Pick<3, 2>::function;
        case 32: return mono ? Pick<4, 1>::function : Pick<4, 2>::function;
        default: return nullptr;
    }
}

template <std::uint32_t bytes, std::uint32_t channels>
struct SampleConverterOf { static constexpr WaveFile::Converter function = &convertSample<bytes, channels>; };

template <std::uint32_t bytes, std::uint32_t channels>
struct BlockConverterOf { static constexpr WaveFile::BlockConverter function = &convertBlock<bytes, channels>; };

} // namespace

WaveFile::WaveFile (std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                    std::uint32_t frames, std::vector<std::uint8_t> samples,
                    std::int64_t firstLoopFrame, std::int64_t lastLoopFrame, bool hasLoop)
    : formatTag (1),
      numChannels (channels),
      sampleRate (rate),
      bitsPerSample (bits),
      numSamples (frames),
      looped (hasLoop),
      data (std::move (samples))
{
    // A wave never promises more frames than its data holds, so no converter
    // can read past the buffer whatever the caller passed.
    const auto bytesPerFrame = static_cast<std::size_t> (bitsPerSample / 8) * numChannels;
    if (bytesPerFrame > 0)
        numSamples = static_cast<std::uint32_t> (std::min<std::size_t> (numSamples, data.size() / bytesPerFrame));

    setLoopStart (firstLoopFrame);
    setLoopEnd (lastLoopFrame);
    converter = getToFloatLambdaFunction();
    blockConverter = getBlockConverter();
}

bool WaveFile::isPlayableFormat (std::uint16_t channels, std::uint32_t rate, std::uint16_t bits) noexcept
{
    return channels >= 1 && bits >= 8 && rate >= 1 && rate <= largestSampleRate;
}

std::uint32_t WaveFile::clampFrame (std::int64_t frame, std::uint32_t frames) noexcept
{
    if (frame <= 0 || frames == 0)
        return 0;

    const auto lastFrame = static_cast<std::int64_t> (frames) - 1;
    return static_cast<std::uint32_t> (std::min (frame, lastFrame));
}

void WaveFile::setLoopStart (std::int64_t frame) noexcept
{
    loopStart = clampFrame (frame, numSamples);
}

void WaveFile::setLoopEnd (std::int64_t frame) noexcept
{
    // One past the last frame is a loop end too: the loop then runs through it.
    loopEnd = frame >= static_cast<std::int64_t> (numSamples) ? numSamples : clampFrame (frame, numSamples);
}

WaveFile::Converter WaveFile::getToFloatLambdaFunction() const noexcept
{
    return pickFormat<Converter, SampleConverterOf> (bitsPerSample, numChannels);
}

WaveFile::BlockConverter WaveFile::getBlockConverter() const noexcept
{
    return pickFormat<BlockConverter, BlockConverterOf> (bitsPerSample, numChannels);
}

void WaveFile::getFrames (const std::uint32_t* frames, std::size_t count, float* left, float* right) const noexcept
{
    if (blockConverter != nullptr)
    {
        blockConverter (*this, frames, count, left, right);
        return;
    }

    std::fill_n (left, count, 0.0f);
    std::fill_n (right, count, 0.0f);
}

//==============================================================================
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

// Offsets inside a smpl chunk: the loop count, then the first loop record's start and end.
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

/** The first loop of a smpl chunk. A chunk under 60 bytes is skipped; one that
    runs past the end of the file breaks the read. */
SamplerChunkResult readSamplerChunk (WavInput& input, std::uint32_t length, LoopPoints& loop)
{
    if (length < smplMinimumBytes)
        return SamplerChunkResult::noLoop;

    if (length > input.remaining())
        return SamplerChunkResult::broken;

    std::array<std::uint8_t, smplBytesUsed> bytes {};
    if (! input.read (bytes.data(), bytes.size()))
        return SamplerChunkResult::broken;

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
            const auto result = readSamplerChunk (input, header->length, points);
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
        return WavContents { *format, std::move (*samples), loop };
    return std::nullopt;
}

/** Float samples as 32-bit integer PCM, in place: round (v × 2^31), clipped to
    the integer range; NaN gives 0. */
void floatToInteger (std::vector<std::uint8_t>& samples) noexcept
{
    constexpr double fullScale = 2147483648.0;
    for (std::size_t at = 0; at + 4 <= samples.size(); at += 4)
    {
        const auto bits = static_cast<std::uint32_t> (WaveFile::loadSample<32> (samples.data() + at));
        float value;
        std::memcpy (&value, &bits, sizeof (value));
        const double scaled = std::nearbyint (static_cast<double> (value) * fullScale);
        const auto integer = ! (scaled == scaled) ? 0
                           : static_cast<std::int32_t> (std::clamp (scaled, -fullScale, fullScale - 1.0));
        const auto stored = static_cast<std::uint32_t> (integer);
        for (std::size_t byte = 0; byte < 4; ++byte)
            samples[at + byte] = static_cast<std::uint8_t> (stored >> (8 * byte));
    }
}

std::unique_ptr<WaveFile> makeWave (WavContents contents)
{
    const auto& format = contents.format;
    const auto bytesPerFrame = static_cast<std::uint32_t> (format.bitsPerSample / 8) * format.numChannels;
    const auto numSamples = static_cast<std::uint32_t> (contents.samples.size()) / bytesPerFrame;

    const bool fromFloat = format.formatTag == floatFormatTag;
    if (fromFloat)
        floatToInteger (contents.samples);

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
        auto wave = makeWave (std::move (*contents));
        wave->fromFloat = fromFloat;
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

std::string WaveFile::describeFormat() const
{
    const auto channels = numChannels == 1 ? std::string ("mono")
                        : numChannels == 2 ? std::string ("stereo")
                                           : std::to_string (numChannels) + " channels";
    const auto width = std::to_string (bitsPerSample) + (fromFloat ? "-bit float " : "-bit ");
    return width + channels + (converter == nullptr ? " (plays as silence)" : "");
}

} // namespace SamplerEngine

//==============================================================================
// Document form.

#include "persistence/Base64.h"
#include "persistence/OwnedElement.h"
#include "persistence/RecordXml.h"

namespace SamplerEngine
{

namespace
{
    constexpr std::uint32_t missingFrameNumber = 0xFFFFFFFF;
    constexpr int bitsPerByte = 8;

    /** The byte count a header promises: nsamples × nchannels × nbits / 8,
        taken in 64 bits (the largest product, 2^32 × 2^16 × 2^16, still fits). */
    std::uint64_t promisedByteCount (std::uint32_t frames, std::uint16_t channels, std::uint16_t bits) noexcept
    {
        return static_cast<std::uint64_t> (frames) * channels * bits / bitsPerByte;
    }

    /** The bytes the frames take as the readers lay them out: bits / 8 bytes a sample. */
    std::uint64_t frameLayoutBytes (std::uint32_t frames, std::uint16_t channels, std::uint16_t bits) noexcept
    {
        return static_cast<std::uint64_t> (frames) * channels * static_cast<std::uint64_t> (bits / bitsPerByte);
    }

    struct WaveFields
    {
        std::int32_t numChannels = -1;
        std::int32_t sampleRate = -1;
        std::int32_t bitsPerSample = -1;
        std::uint32_t numSamples = missingFrameNumber;
        std::uint32_t loopStart = missingFrameNumber;
        std::uint32_t loopEnd = missingFrameNumber;
        bool looped = false;
        std::optional<std::vector<std::uint8_t>> data;

        bool allPresent() const noexcept
        {
            return numChannels >= 0 && sampleRate >= 0 && bitsPerSample >= 0
                && numSamples != missingFrameNumber && loopStart != missingFrameNumber
                && loopEnd != missingFrameNumber && data.has_value();
        }
    };

    WaveFields readWaveFields (const xmlNode* element)
    {
        using namespace Persistence;
        WaveFields fields;
        forEachChildElement (element, [&] (const xmlNode* child, std::string_view name)
        {
            if (name == "nchannels")       fields.numChannels = parseInt (elementText (child));
            else if (name == "samplerate") fields.sampleRate = parseInt (elementText (child));
            else if (name == "nbits")      fields.bitsPerSample = parseInt (elementText (child));
            else if (name == "nsamples")   fields.numSamples = parseUnsigned (elementText (child));
            else if (name == "loopstart")  fields.loopStart = parseUnsigned (elementText (child));
            else if (name == "loopend")    fields.loopEnd = parseUnsigned (elementText (child));
            else if (name == "islooped")   fields.looped = parseStrictFlag (elementText (child));
            else if (name == "data")
            {
                fields.data.reset();   // the earlier block is freed before the next is decoded
                fields.data = base64Decode (elementTextView (child));
            }
        });
        return fields;
    }
}

xmlNode* WaveFile::toXml() const
{
    using namespace Persistence;
    OwnedElement element ("wave");
    auto* wave = element.get();
    addTextElement (wave, "nchannels", unsignedText (numChannels));
    addTextElement (wave, "samplerate", unsignedText (sampleRate));
    addTextElement (wave, "nbits", unsignedText (bitsPerSample));
    addTextElement (wave, "nsamples", unsignedText (numSamples));
    addTextElement (wave, "loopstart", unsignedText (getLoopStart()));
    addTextElement (wave, "loopend", unsignedText (getLoopEnd()));
    addTextElement (wave, "islooped", flagText (looped));

    // Never more than the wave holds, whatever its header says.
    const auto byteCount = std::min<std::uint64_t> (promisedByteCount (numSamples, numChannels, bitsPerSample), data.size());
    addAsciiTextElement (wave, "data", base64Encode (data.data(), static_cast<std::size_t> (byteCount)));
    return element.release();
}

/* A wave is dropped (and its zone with it) when a number is missing or negative,
   when its format is not one a WAV file can hold and the reader takes (no
   channels or more than 65535, a sample rate of 0, fewer than 8 or more than
   65535 bits: nothing is wrapped into 16 bits), or when its data decodes to
   fewer bytes than its frames take, malformed base64 included. So every frame
   a wave claims is really there. A sample width that is not a whole number of
   bytes (12, 20 bits) lays frames out as the WAV reader does, bits / 8 bytes a
   sample, and plays as silence like every format without a converter.
   Loop points are 32-bit signed in the format: one of 2^31 or more is
   negative and becomes frame 0, as setLoopStart and setLoopEnd make it. A loop
   end is the frame a voice wraps at: nsamples itself loops through the last
   frame, and a larger one is the last frame, as it always was. */
std::unique_ptr<WaveFile> WaveFile::fromXml (const xmlNode* element)
{
    if (! Persistence::isElementNamed (element, "wave"))
        return nullptr;

    auto fields = readWaveFields (element);
    if (! fields.allPresent())
        return nullptr;

    constexpr std::int32_t largest16Bits = 0xFFFF;
    if (fields.numChannels > largest16Bits || fields.bitsPerSample > largest16Bits)
        return nullptr;
    const auto channels = static_cast<std::uint16_t> (fields.numChannels);
    const auto bits = static_cast<std::uint16_t> (fields.bitsPerSample);
    const auto rate = static_cast<std::uint32_t> (fields.sampleRate);
    if (! isPlayableFormat (channels, rate, bits))
        return nullptr;
    if (fields.data->size() < frameLayoutBytes (fields.numSamples, channels, bits))
        return nullptr;

    const auto asSigned = [] (std::uint32_t frame) { return static_cast<std::int64_t> (static_cast<std::int32_t> (frame)); };
    // A loop end of exactly nsamples runs the loop through the last frame.
    // Beyond it, documents always meant the last frame, and still do.
    const auto frames = static_cast<std::int64_t> (fields.numSamples);
    const auto loopEnd = asSigned (fields.loopEnd) > frames ? frames - 1 : asSigned (fields.loopEnd);
    return std::make_unique<WaveFile> (channels, rate, bits, fields.numSamples, std::move (*fields.data),
                                       asSigned (fields.loopStart), loopEnd, fields.looped);
}

} // namespace SamplerEngine
