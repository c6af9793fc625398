#include "engine/wave/WaveFile.h"

#include "dsp/PcmDecoder.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <utility>

namespace SamplerEngine
{

namespace
{

/** One converter per format: the channel count and sample width are template
    arguments, so each instance is a fixed offset calculation, a load and a
    multiplication (the PCM decoder's). A stereo wave masks the channel to 0 or 1 so a wrong channel
    can never step into the next frame. */
template <std::uint32_t bytesPerSample, std::uint32_t channels>
float convertSample (const WaveFile& wave, std::int32_t channel, std::uint32_t frame) noexcept
{
    static_assert (bytesPerSample >= 1 && bytesPerSample <= 4);
    static_assert (channels == 1 || channels == 2);

    const auto channelIndex = channels == 2 ? (static_cast<std::uint32_t> (channel) & 1u) : 0u;
    return DSP::PcmDecoder::decode<bytesPerSample * 8, channels> (wave.getBytes(), frame, channelIndex);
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

} // namespace

WaveFile::WaveFile (std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                    std::uint32_t frames, std::vector<std::uint8_t> samples,
                    std::int64_t firstLoopFrame, std::int64_t lastLoopFrame, bool hasLoop)
    : WaveFile (SharedData {}, channels, rate, bits, frames, std::make_shared<const std::vector<std::uint8_t>> (std::move (samples)),
                firstLoopFrame, lastLoopFrame, hasLoop)
{
}

std::unique_ptr<WaveFile> WaveFile::sharingData (std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                                                 std::uint32_t frames, std::shared_ptr<const std::vector<std::uint8_t>> samples,
                                                 std::int64_t firstLoopFrame, std::int64_t lastLoopFrame, bool hasLoop)
{
    return std::unique_ptr<WaveFile> (new WaveFile (SharedData {}, channels, rate, bits, frames, std::move (samples),
                                                    firstLoopFrame, lastLoopFrame, hasLoop));
}

WaveFile::WaveFile (SharedData, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                    std::uint32_t frames, std::shared_ptr<const std::vector<std::uint8_t>> samples,
                    std::int64_t firstLoopFrame, std::int64_t lastLoopFrame, bool hasLoop)
    : formatTag (1),
      numChannels (channels),
      sampleRate (rate),
      bitsPerSample (bits),
      numSamples (frames),
      looped (hasLoop),
      data (samples != nullptr ? std::move (samples) : std::make_shared<const std::vector<std::uint8_t>>()),
      bytes (data->data())
{
    // A wave never promises more frames than its data holds, so no converter
    // can read past the buffer whatever the caller passed.
    const auto bytesPerFrame = static_cast<std::size_t> (bitsPerSample / 8) * numChannels;
    if (bytesPerFrame > 0)
        numSamples = static_cast<std::uint32_t> (std::min<std::size_t> (numSamples, data->size() / bytesPerFrame));

    setLoopStart (firstLoopFrame);
    setLoopEnd (lastLoopFrame);
    converter = getToFloatLambdaFunction();
}

WaveFile::WaveFile (const WaveFile& other)
    : DSP::Wave (other),
      converter (other.converter),
      formatTag (other.formatTag),
      numChannels (other.numChannels),
      sampleRate (other.sampleRate),
      bitsPerSample (other.bitsPerSample),
      numSamples (other.numSamples),
      loopStart (other.getLoopStart()),
      loopEnd (other.getLoopEnd()),
      looped (other.looped),
      fromFloat (other.fromFloat),
      floatsClipped (other.floatsClipped),
      unityNote (other.unityNote),
      data (other.data),
      bytes (other.bytes)
{
}

const std::vector<std::uint8_t>& WaveFile::noData() noexcept
{
    static const std::vector<std::uint8_t> none;
    return none;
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
#include "persistence/TreeElementWriter.h"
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
        Persistence::SharedBytes data;   // null until a `data` element is read

        bool allPresent() const noexcept
        {
            return numChannels >= 0 && sampleRate >= 0 && bitsPerSample >= 0
                && numSamples != missingFrameNumber && loopStart != missingFrameNumber
                && loopEnd != missingFrameNumber && data != nullptr;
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
                // A document parsed with its waves decoded holds the bytes already.
                if (auto decoded = decodedText (child))
                    fields.data = std::move (decoded);
                else
                    fields.data = std::make_shared<const std::vector<std::uint8_t>> (base64Decode (elementTextView (child)));
            }
        });
        return fields;
    }
}

std::size_t WaveFile::getDocumentByteCount() const noexcept
{
    // Never more than the wave holds, whatever its header says.
    return static_cast<std::size_t> (std::min<std::uint64_t> (promisedByteCount (numSamples, numChannels, bitsPerSample),
                                                              getData().size()));
}

void WaveFile::writeXml (Persistence::ElementWriter& writer) const
{
    using namespace Persistence;
    writer.startElement ("wave");
    writer.addTextElement ("nchannels", unsignedText (numChannels));
    writer.addTextElement ("samplerate", unsignedText (sampleRate));
    writer.addTextElement ("nbits", unsignedText (bitsPerSample));
    writer.addTextElement ("nsamples", unsignedText (numSamples));
    writer.addTextElement ("loopstart", unsignedText (getLoopStart()));
    writer.addTextElement ("loopend", unsignedText (getLoopEnd()));
    writer.addTextElement ("islooped", flagText (looped));

    writer.startElement ("data");
    writer.addBase64 (getData().data(), getDocumentByteCount());
    writer.endElement();
    writer.endElement();
}

xmlNode* WaveFile::toXml() const
{
    return Persistence::treeOf (*this);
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
    return sharingData (channels, rate, bits, fields.numSamples, std::move (fields.data),
                        asSigned (fields.loopStart), loopEnd, fields.looped);
}

} // namespace SamplerEngine
