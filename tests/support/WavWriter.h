#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

/** Builds WAV files byte by byte for tests: well-formed ones through writeWav,
    and broken ones (lying lengths, odd chunk orders, truncations) by assembling
    chunks directly and editing the bytes. */
namespace TestSupport
{

using Bytes = std::vector<std::uint8_t>;

/** One RIFF chunk. The header carries the body's size unless declaredLength
    says otherwise, which lets a test write a header that lies. */
struct WavChunk
{
    std::string id;
    Bytes body;
    std::optional<std::uint32_t> declaredLength = std::nullopt;
};

/** A 16-byte fmt chunk. */
WavChunk fmtChunk (std::uint16_t formatTag, std::uint16_t numChannels, std::uint32_t sampleRate, std::uint16_t bitsPerSample);
/** A 40-byte fmt chunk of format tag 0xFFFE, whose sub-format GUID carries
    `subFormat` (1 integer PCM, 3 float) in the standard GUID. */
WavChunk fmtExtensibleChunk (std::uint16_t subFormat, std::uint16_t numChannels, std::uint32_t sampleRate, std::uint16_t bitsPerSample);
/** A 60-byte smpl chunk with one loop record; `end` is stored as given (the
    loop's last frame). `numLoops` is the count written at offset 28. */
WavChunk smplChunk (std::uint32_t start, std::uint32_t end, std::uint32_t numLoops = 1);
WavChunk dataChunk (Bytes pcm);

/** Little-endian bytes of interleaved signed 16-bit samples. */
Bytes pcm16 (const std::vector<std::int16_t>& samples);
/** Little-endian bytes of interleaved signed 24-bit samples (the low 24 bits of each value). */
Bytes pcm24 (const std::vector<std::int32_t>& samples);
/** Little-endian bytes of interleaved signed 32-bit samples. */
Bytes pcm32 (const std::vector<std::int32_t>& samples);
/** Little-endian bytes of interleaved 32-bit floats. */
Bytes float32 (const std::vector<float>& samples);

/** "RIFF", the RIFF size, the form type, then every chunk's id, length and
    body, with a pad byte after an odd body. */
Bytes assembleRiff (const std::vector<WavChunk>& chunks, const std::string& formType = "WAVE");
void writeFile (const std::string& path, const Bytes& bytes);

/** A loop as a smpl chunk stores it: start and end are the loop's first and last frames. */
struct WavLoop
{
    std::uint32_t start = 0;
    std::uint32_t end = 0;
};

enum class SmplPlacement { beforeData, afterData };

/** A plain file: fmt (extensible when asked), then data, with a smpl chunk
    before or after the data when there is a loop. `data` is the raw
    interleaved sample data of the format tag (1 integer PCM, 3 float). */
struct WavDescription
{
    std::uint16_t bitsPerSample = 16;
    std::uint16_t numChannels = 1;
    std::uint32_t sampleRate = 44100;
    Bytes data;
    std::optional<WavLoop> loop = std::nullopt;
    SmplPlacement smplPlacement = SmplPlacement::beforeData;
    std::uint16_t formatTag = 1;
    bool extensible = false;
};

std::vector<WavChunk> wavChunks (const WavDescription& description);
Bytes wavBytes (const WavDescription& description);
void writeWav (const std::string& path, const WavDescription& description);

/** A 16-bit file from interleaved samples. */
void writeWav16 (const std::string& path, std::uint16_t numChannels, std::uint32_t sampleRate,
                 const std::vector<std::int16_t>& samples, std::optional<WavLoop> loop = std::nullopt);

} // namespace TestSupport
