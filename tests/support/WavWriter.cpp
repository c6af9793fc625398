#include "support/WavWriter.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace TestSupport
{

namespace
{

constexpr std::size_t smplHeaderBytes = 36;
constexpr std::size_t smplLoopRecordBytes = 24;

void append16 (Bytes& bytes, std::uint16_t value)
{
    bytes.push_back (static_cast<std::uint8_t> (value & 0xff));
    bytes.push_back (static_cast<std::uint8_t> (value >> 8));
}

void append32 (Bytes& bytes, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back (static_cast<std::uint8_t> ((value >> shift) & 0xff));
}

void appendId (Bytes& bytes, const std::string& id)
{
    if (id.size() != 4)
        throw std::invalid_argument ("RIFF ids have four characters: " + id);

    bytes.insert (bytes.end(), id.begin(), id.end());
}

void put32 (Bytes& bytes, std::size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + static_cast<std::size_t> (i)] = static_cast<std::uint8_t> ((value >> (8 * i)) & 0xff);
}

} // namespace

WavChunk fmtChunk (std::uint16_t formatTag, std::uint16_t numChannels, std::uint32_t sampleRate, std::uint16_t bitsPerSample)
{
    const auto blockAlign = static_cast<std::uint16_t> (numChannels * (bitsPerSample / 8));

    WavChunk chunk { "fmt ", {} };
    append16 (chunk.body, formatTag);
    append16 (chunk.body, numChannels);
    append32 (chunk.body, sampleRate);
    append32 (chunk.body, sampleRate * blockAlign);
    append16 (chunk.body, blockAlign);
    append16 (chunk.body, bitsPerSample);
    return chunk;
}

WavChunk fmtExtensibleChunk (std::uint16_t subFormat, std::uint16_t numChannels, std::uint32_t sampleRate, std::uint16_t bitsPerSample)
{
    auto chunk = fmtChunk (0xFFFE, numChannels, sampleRate, bitsPerSample);
    append16 (chunk.body, 22);                                  // extension size
    append16 (chunk.body, bitsPerSample);                       // valid bits
    append32 (chunk.body, numChannels == 2 ? 3u : 4u);          // speaker mask: left and right, or centre
    append16 (chunk.body, subFormat);                           // the GUID: the tag, then the standard tail
    const std::uint8_t tail[] { 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71 };
    chunk.body.insert (chunk.body.end(), std::begin (tail), std::end (tail));
    return chunk;
}

WavChunk smplChunk (std::uint32_t start, std::uint32_t end, std::uint32_t numLoops)
{
    WavChunk chunk { "smpl", Bytes (smplHeaderBytes + smplLoopRecordBytes, 0) };
    put32 (chunk.body, 12, 60);          // MIDI unity note
    put32 (chunk.body, 28, numLoops);
    put32 (chunk.body, 36 + 8, start);
    put32 (chunk.body, 36 + 12, end);
    return chunk;
}

WavChunk dataChunk (Bytes pcm)
{
    return { "data", std::move (pcm) };
}

Bytes pcm16 (const std::vector<std::int16_t>& samples)
{
    Bytes bytes;
    for (const auto sample : samples)
        append16 (bytes, static_cast<std::uint16_t> (sample));
    return bytes;
}

Bytes pcm24 (const std::vector<std::int32_t>& samples)
{
    Bytes bytes;
    for (const auto sample : samples)
        for (int shift = 0; shift < 24; shift += 8)
            bytes.push_back (static_cast<std::uint8_t> ((static_cast<std::uint32_t> (sample) >> shift) & 0xff));
    return bytes;
}

Bytes pcm32 (const std::vector<std::int32_t>& samples)
{
    Bytes bytes;
    for (const auto sample : samples)
        append32 (bytes, static_cast<std::uint32_t> (sample));
    return bytes;
}

Bytes float32 (const std::vector<float>& samples)
{
    Bytes bytes;
    for (const auto sample : samples)
    {
        std::uint32_t bits = 0;
        std::memcpy (&bits, &sample, sizeof (bits));
        append32 (bytes, bits);
    }
    return bytes;
}

Bytes assembleRiff (const std::vector<WavChunk>& chunks, const std::string& formType)
{
    Bytes bytes;
    appendId (bytes, "RIFF");
    append32 (bytes, 0);
    appendId (bytes, formType);

    for (const auto& chunk : chunks)
    {
        appendId (bytes, chunk.id);
        append32 (bytes, chunk.declaredLength.value_or (static_cast<std::uint32_t> (chunk.body.size())));
        bytes.insert (bytes.end(), chunk.body.begin(), chunk.body.end());
        if (chunk.body.size() % 2 != 0)
            bytes.push_back (0);
    }

    put32 (bytes, 4, static_cast<std::uint32_t> (bytes.size() - 8));
    return bytes;
}

void writeFile (const std::string& path, const Bytes& bytes)
{
    std::ofstream out (path, std::ios::binary | std::ios::trunc);
    out.write (reinterpret_cast<const char*> (bytes.data()), static_cast<std::streamsize> (bytes.size()));
    if (! out)
        throw std::runtime_error ("cannot write " + path);
}

std::vector<WavChunk> wavChunks (const WavDescription& description)
{
    const auto& d = description;
    std::vector<WavChunk> chunks { d.extensible ? fmtExtensibleChunk (d.formatTag, d.numChannels, d.sampleRate, d.bitsPerSample)
                                                : fmtChunk (d.formatTag, d.numChannels, d.sampleRate, d.bitsPerSample) };

    const auto loopChunk = description.loop ? std::optional (smplChunk (description.loop->start, description.loop->end))
                                            : std::nullopt;

    if (loopChunk && description.smplPlacement == SmplPlacement::beforeData)
        chunks.push_back (*loopChunk);

    chunks.push_back (dataChunk (description.data));

    if (loopChunk && description.smplPlacement == SmplPlacement::afterData)
        chunks.push_back (*loopChunk);

    return chunks;
}

Bytes wavBytes (const WavDescription& description)
{
    return assembleRiff (wavChunks (description));
}

void writeWav (const std::string& path, const WavDescription& description)
{
    writeFile (path, wavBytes (description));
}

void writeWav16 (const std::string& path, std::uint16_t numChannels, std::uint32_t sampleRate,
                 const std::vector<std::int16_t>& samples, std::optional<WavLoop> loop)
{
    writeWav (path, { 16, numChannels, sampleRate, pcm16 (samples), loop });
}

} // namespace TestSupport
