#include "engine/model/Part.h"
#include "engine/voice/Voice.h"
#include "engine/wave/WavReader.h"
#include "engine/wave/WaveFile.h"
#include "engine/zone/Zone.h"
#include "engine/documents/DocumentReader.h"
#include "engine/documents/DocumentWriter.h"
#include "support/TempDirectory.h"
#include "support/WavWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

using SamplerEngine::WaveFile;
using SamplerEngine::readWavFile;
using namespace TestSupport;

namespace
{

class WaveFileTest : public ::testing::Test
{
protected:
    std::unique_ptr<WaveFile> readBytes (const Bytes& bytes)
    {
        const auto path = directory.file ("wave.wav");
        writeFile (path, bytes);
        return readWavFile (path);
    }

    TempDirectory directory;
};

Bytes patternPcm (std::size_t numBytes)
{
    Bytes bytes (numBytes);
    for (std::size_t i = 0; i < numBytes; ++i)
        bytes[i] = static_cast<std::uint8_t> (i * 7 + 1);
    return bytes;
}

/** Checks what every reader must guarantee of a usable wave: data covers the
    frames, loop points lie inside, and every sample of both channels reads. */
void expectUsable (const WaveFile& wave)
{
    const auto frames = wave.getNumFrames();
    const auto bytesPerFrame = static_cast<std::size_t> (wave.getBitsPerSample() / 8) * static_cast<std::size_t> (wave.getNumChannels());
    EXPECT_GE (wave.getData().size(), frames * bytesPerFrame);
    EXPECT_LE (wave.getLoopStart(), frames == 0 ? 0 : frames - 1);
    EXPECT_LE (wave.getLoopEnd(), frames);   // one past the last frame: a loop through it

    for (std::uint32_t frame = 0; frame < frames; ++frame)
        for (std::int32_t channel = 0; channel < 2; ++channel)
        {
            const auto sample = wave.getSample (channel, frame);
            // The largest 32-bit integers round to 1.0 in a float.
            ASSERT_TRUE (sample >= -1.0f && sample <= 1.0f) << "frame " << frame << " channel " << channel;
        }
}

//==============================================================================
struct ConversionCase
{
    const char* name;
    std::uint16_t bitsPerSample;
    std::uint16_t numChannels;
    Bytes data;
    std::vector<std::vector<float>> expectedByFrame; // one value per channel; mono waves give it on both
};

const std::vector<ConversionCase> conversionCases {
    { "16-bit stereo", 16, 2,
      { 0x00, 0x80, 0xff, 0x7f, 0x01, 0x00, 0xff, 0xff },
      { { -1.0f, 32767.0f / 32768.0f }, { 1.0f / 32768.0f, -1.0f / 32768.0f } } },
    { "16-bit mono, little-endian", 16, 1,
      { 0x00, 0x80, 0xff, 0x7f, 0x00, 0x00, 0x02, 0x01 },
      { { -1.0f }, { 32767.0f / 32768.0f }, { 0.0f }, { 258.0f / 32768.0f } } },
    { "8-bit mono", 8, 1,
      { 0x80, 0x00, 0xff, 0x40 },
      { { 0.0f }, { -1.0f }, { 127.0f / 128.0f }, { -0.5f } } },
    { "8-bit stereo", 8, 2,
      { 0x00, 0xff, 0x80, 0xc0 },
      { { -1.0f, 127.0f / 128.0f }, { 0.0f, 0.5f } } },
};

/** Both channels of every frame, read one sample at a time and as a block;
    frames past the end read as silence either way. */
void expectSamples (const WaveFile& wave, const ConversionCase& c)
{
    const auto numFrames = static_cast<std::uint32_t> (c.expectedByFrame.size());
    ASSERT_EQ (wave.getNumFrames(), numFrames);
    ASSERT_NE (wave.getConverter(), nullptr);

    std::vector<std::uint32_t> frames;
    std::vector<std::vector<float>> expected;
    for (std::uint32_t frame = 0; frame < numFrames; ++frame)
    {
        frames.push_back (frame);
        const auto& values = c.expectedByFrame[frame];
        expected.push_back ({ values.front(), values.back() });
    }
    for (const auto pastTheEnd : { numFrames, numFrames + 5, 0xFFFFFFFFu })
    {
        frames.push_back (pastTheEnd);
        expected.push_back ({ 0.0f, 0.0f });
    }

    for (std::size_t i = 0; i < frames.size(); ++i)
    {
        SCOPED_TRACE ("frame " + std::to_string (frames[i]));
        EXPECT_EQ (wave.getSample (0, frames[i]), expected[i][0]);
        EXPECT_EQ (wave.getSample (1, frames[i]), expected[i][1]);
    }
}

TEST_F (WaveFileTest, ConvertsEveryFormatFromFileAndFromDocumentData)
{
    for (const auto& c : conversionCases)
    {
        SCOPED_TRACE (c.name);

        const auto read = readBytes (wavBytes ({ c.bitsPerSample, c.numChannels, 44100, c.data }));
        ASSERT_NE (read, nullptr);
        expectSamples (*read, c);

        const auto frames = static_cast<std::uint32_t> (c.expectedByFrame.size());
        const WaveFile built (c.numChannels, 44100, c.bitsPerSample, frames, c.data, 0, frames - 1, false);
        expectSamples (built, c);
    }
}

//==============================================================================
struct Expected
{
    std::uint16_t numChannels;
    std::uint32_t sampleRate;
    std::uint16_t bitsPerSample;
    std::uint32_t numFrames;
    std::size_t dataBytes;
    std::uint32_t loopStart;
    std::uint32_t loopEnd;
    bool looped;
    bool hasConverter = true;
};

struct ReaderCase
{
    const char* name;
    Bytes file;
    std::optional<Expected> expected; // none: the read must fail
};

constexpr std::uint32_t monoFrames = 300;
const auto monoData = patternPcm (2 * monoFrames);

Bytes monoFile (std::optional<WavLoop> loop = std::nullopt, SmplPlacement placement = SmplPlacement::beforeData)
{
    return wavBytes ({ 16, 1, 44100, monoData, loop, placement });
}

Bytes riff (const std::vector<WavChunk>& chunks)
{
    return assembleRiff (chunks);
}

WavChunk resized (WavChunk chunk, std::size_t size)
{
    chunk.body.resize (size);
    return chunk;
}

WavChunk declaring (WavChunk chunk, std::uint32_t length)
{
    chunk.declaredLength = length;
    return chunk;
}

Bytes withoutLastByte (Bytes bytes)
{
    bytes.pop_back();
    return bytes;
}

Bytes withFirstId (Bytes bytes, const char* id)
{
    std::copy (id, id + 4, bytes.begin());
    return bytes;
}

const auto fmtMono16 = fmtChunk (1, 1, 44100, 16);
const Expected plainMono { 1, 44100, 16, monoFrames, 2 * monoFrames, 0, monoFrames, false };
const Expected loopedMono { 1, 44100, 16, monoFrames, 2 * monoFrames, 100, 201, true };

std::vector<ReaderCase> readerCases()
{
    return {
        { "no smpl chunk: the whole wave, not looped", monoFile(), plainMono },
        { "smpl before data: first loop, through its end frame", monoFile (WavLoop { 100, 200 }), loopedMono },
        { "smpl before fmt is read too", riff ({ smplChunk (100, 200), fmtMono16, dataChunk (monoData) }), loopedMono },
        { "smpl after fmt and data is never read", monoFile (WavLoop { 100, 200 }, SmplPlacement::afterData), plainMono },
        { "smpl of 59 bytes is skipped", riff ({ fmtMono16, resized (smplChunk (100, 200), 59), dataChunk (monoData) }), plainMono },
        { "smpl with loop count 0 is ignored", riff ({ fmtMono16, smplChunk (100, 200, 0), dataChunk (monoData) }), plainMono },
        { "smpl loop past the end is clamped", monoFile (WavLoop { 1000, 5000 }),
          Expected { 1, 44100, 16, monoFrames, 2 * monoFrames, monoFrames - 1, monoFrames, true } },
        { "smpl loop of frame 0 alone", monoFile (WavLoop { 0, 0 }),
          Expected { 1, 44100, 16, monoFrames, 2 * monoFrames, 0, 1, true } },
        { "smpl loop ending on the last frame", monoFile (WavLoop { 10, monoFrames - 1 }),
          Expected { 1, 44100, 16, monoFrames, 2 * monoFrames, 10, monoFrames, true } },
        { "smpl loop end 0xFFFFFFFF", monoFile (WavLoop { 10, 0xFFFFFFFF }),
          Expected { 1, 44100, 16, monoFrames, 2 * monoFrames, 10, monoFrames, true } },
        { "odd LIST chunk before data: pad byte skipped",
          riff ({ fmtMono16, WavChunk { "LIST", { 'I', 'N', 'F', 'O', 'x' } }, dataChunk (monoData) }), plainMono },
        { "fmt of 18 bytes", riff ({ resized (fmtMono16, 18), dataChunk (monoData) }), plainMono },
        { "data before fmt", riff ({ dataChunk (monoData), fmtMono16 }), plainMono },
        { "a later data chunk replaces an earlier one", riff ({ dataChunk (patternPcm (6)), dataChunk (monoData), fmtMono16 }), plainMono },
        { "a later fmt chunk overwrites an earlier one",
          riff ({ fmtChunk (1, 1, 8000, 8), fmtChunk (1, 2, 22050, 16), dataChunk (monoData) }),
          Expected { 2, 22050, 16, monoFrames / 2, 2 * monoFrames, 0, monoFrames / 2, false } },
        { "zero-length data: no frames, loop points 0", wavBytes ({ 16, 1, 44100, {} }),
          Expected { 1, 44100, 16, 0, 0, 0, 0, false } },
        { "zero-length data with a loop", wavBytes ({ 16, 1, 44100, {}, WavLoop { 100, 200 } }),
          Expected { 1, 44100, 16, 0, 0, 0, 0, true } },
        { "data not a multiple of the frame size is rounded down", wavBytes ({ 16, 2, 48000, patternPcm (10) }),
          Expected { 2, 48000, 16, 2, 10, 0, 2, false } },
        { "odd data at the end of the file without its pad byte", withoutLastByte (wavBytes ({ 8, 1, 11025, patternPcm (3) })),
          Expected { 1, 11025, 8, 3, 3, 0, 3, false } },
        { "24-bit", wavBytes ({ 24, 1, 44100, patternPcm (9) }), Expected { 1, 44100, 24, 3, 9, 0, 3, false } },
        { "12-bit reads without a converter, a byte a sample", wavBytes ({ 12, 1, 44100, patternPcm (9) }),
          Expected { 1, 44100, 12, 9, 9, 0, 9, false, false } },
        { "20-bit reads without a converter, bits / 8 bytes a sample", wavBytes ({ 20, 1, 44100, patternPcm (9) }),
          Expected { 1, 44100, 20, 4, 9, 0, 4, false, false } },
        { "sample rate 2^31 - 1 is the highest", riff ({ fmtChunk (1, 1, 0x7FFFFFFFu, 16), dataChunk (monoData) }),
          Expected { 1, 0x7FFFFFFFu, 16, monoFrames, 2 * monoFrames, 0, monoFrames, false } },
        { "data claiming 0xFFFFFFFF bytes keeps what the file holds",
          riff ({ fmtMono16, declaring (dataChunk (patternPcm (8)), 0xFFFFFFFF) }),
          Expected { 1, 44100, 16, 4, 8, 0, 4, false } },
        { "float, format tag 3", riff ({ fmtChunk (3, 1, 44100, 32), dataChunk (patternPcm (8)) }), Expected { 1, 44100, 32, 2, 8, 0, 2, false } },

        { "three channels", wavBytes ({ 16, 3, 44100, patternPcm (12) }), std::nullopt },
        { "64-bit float", riff ({ fmtChunk (3, 1, 44100, 64), dataChunk (patternPcm (16)) }), std::nullopt },
        { "extensible without its sub-format", riff ({ fmtChunk (0xFFFE, 2, 44100, 16), dataChunk (monoData) }), std::nullopt },
        { "extensible of another sub-format", riff ({ fmtExtensibleChunk (2, 1, 44100, 16), dataChunk (monoData) }), std::nullopt },
        { "compressed format tag 2", riff ({ fmtChunk (2, 1, 44100, 16), dataChunk (monoData) }), std::nullopt },
        { "not RIFF", withFirstId (monoFile(), "RIFX"), std::nullopt },
        { "not WAVE", assembleRiff ({ fmtMono16, dataChunk (monoData) }, "AVI "), std::nullopt },
        { "fmt of 15 bytes", riff ({ resized (fmtMono16, 15), dataChunk (monoData) }), std::nullopt },
        { "fmt claiming more than the file", riff ({ declaring (fmtMono16, 0x7FFFFFFF), dataChunk (monoData) }), std::nullopt },
        { "fmt after data claiming more than the file", riff ({ dataChunk (monoData), declaring (fmtMono16, 0x7FFFFFFF) }), std::nullopt },
        { "smpl claiming more than the file", riff ({ fmtMono16, declaring (smplChunk (1, 2), 0xFFFFFFF0), dataChunk (monoData) }), std::nullopt },
        { "other chunk claiming more than the file hides the data",
          riff ({ fmtMono16, declaring (WavChunk { "LIST", { 0, 0 } }, 0xFFFFFF00), dataChunk (monoData) }), std::nullopt },
        { "missing data", riff ({ fmtMono16 }), std::nullopt },
        { "missing fmt", riff ({ dataChunk (monoData) }), std::nullopt },
        { "4 bits per sample", riff ({ fmtChunk (1, 1, 44100, 4), dataChunk (monoData) }), std::nullopt },
        { "zero channels", riff ({ fmtChunk (1, 0, 44100, 16), dataChunk (monoData) }), std::nullopt },
        // No real wave has these rates; documents could not hold the second.
        { "sample rate 0", riff ({ fmtChunk (1, 1, 0, 16), dataChunk (monoData) }), std::nullopt },
        { "sample rate 2^31", riff ({ fmtChunk (1, 1, 0x80000000u, 16), dataChunk (monoData) }), std::nullopt },
        { "sample rate 2^32 - 1", riff ({ fmtChunk (1, 1, 0xFFFFFFFFu, 16), dataChunk (monoData) }), std::nullopt },
        { "empty file", {}, std::nullopt },
    };
}

TEST_F (WaveFileTest, ReadsFormatDataAndLoopOrRefusesTheFile)
{
    for (const auto& c : readerCases())
    {
        SCOPED_TRACE (c.name);
        const auto wave = readBytes (c.file);

        if (! c.expected)
        {
            EXPECT_EQ (wave, nullptr);
            continue;
        }

        ASSERT_NE (wave, nullptr);
        const auto& e = *c.expected;
        EXPECT_EQ (wave->getFormatTag(), 1);
        EXPECT_EQ (wave->getNumChannels(), e.numChannels);
        EXPECT_EQ (wave->getSampleRate(), static_cast<std::int32_t> (e.sampleRate));
        EXPECT_EQ (wave->getBitsPerSample(), e.bitsPerSample);
        EXPECT_EQ (wave->getNumFrames(), e.numFrames);
        EXPECT_EQ (wave->getData().size(), e.dataBytes);
        EXPECT_EQ (wave->getLoopStart(), e.loopStart);
        EXPECT_EQ (wave->getLoopEnd(), e.loopEnd);
        EXPECT_EQ (wave->isLooped(), e.looped);
        EXPECT_EQ (wave->getConverter() != nullptr, e.hasConverter);
        EXPECT_EQ (wave->getConverter(), wave->getToFloatLambdaFunction());
        expectUsable (*wave);

        if (! e.hasConverter)
            for (std::uint32_t frame = 0; frame < e.numFrames; ++frame)
            {
                EXPECT_EQ (wave->getSample (0, frame), 0.0f);
                EXPECT_EQ (wave->getSample (1, frame), 0.0f);
            }
    }
}

// What only a file tells of a wave: the smpl chunk's unity note when it is a
// MIDI note, and how many float samples the reading clipped.
TEST_F (WaveFileTest, KeepsTheUnityNoteAndCountsTheFloatsItClips)
{
    struct Case
    {
        const char* name;
        std::optional<std::uint32_t> unityNote;   // none: no smpl chunk
        std::vector<float> floats;                // empty: a 16-bit file
        std::int32_t expectedNote;
        std::uint64_t expectedClipped;
    };
    const Case cases[] = {
        { "no smpl chunk", std::nullopt, {}, -1, 0 },
        { "unity note 62", 62u, {}, 62, 0 },
        { "unity note 0", 0u, {}, 0, 0 },
        { "unity note past 127", 200u, {}, -1, 0 },
        { "floats within full scale", std::nullopt, { 0.5f, 1.0f, -1.0f }, -1, 0 },
        { "floats beyond it", 127u, { 1.5f, -1.0001f, 0.25f, 3.0e38f }, 127, 3 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const bool isFloat = ! c.floats.empty();
        std::vector<WavChunk> chunks { fmtChunk (isFloat ? 3 : 1, 1, 44100, isFloat ? 32 : 16) };
        if (c.unityNote)
        {
            auto smpl = smplChunk (0, 0, 0);
            for (int byte = 0; byte < 4; ++byte)
                smpl.body[static_cast<std::size_t> (12 + byte)] = static_cast<std::uint8_t> (*c.unityNote >> (8 * byte));
            chunks.push_back (smpl);
        }
        chunks.push_back (dataChunk (isFloat ? float32 (c.floats) : pcm16 ({ 1, 2, 3 })));
        const auto wave = readBytes (assembleRiff (chunks));
        ASSERT_NE (wave, nullptr);
        EXPECT_EQ (wave->getUnityNote(), c.expectedNote);
        EXPECT_EQ (wave->getClippedFloatCount(), c.expectedClipped);
        EXPECT_FALSE (wave->isLooped());
    }
}

TEST_F (WaveFileTest, TruncatedFileIsRefusedUntilTheDataChunkThenReadsWhatIsThere)
{
    constexpr std::uint32_t frames = 10;
    const auto full = wavBytes ({ 16, 2, 44100, patternPcm (4 * frames), WavLoop { 2, 8 } });
    constexpr std::size_t dataStart = 12 + (8 + 16) + (8 + 60) + 8;
    ASSERT_EQ (full.size(), dataStart + 4 * frames);

    for (std::size_t length = 0; length <= full.size(); ++length)
    {
        SCOPED_TRACE ("cut at " + std::to_string (length));
        const auto wave = readBytes (Bytes (full.begin(), full.begin() + static_cast<std::ptrdiff_t> (length)));

        if (length < dataStart)
        {
            EXPECT_EQ (wave, nullptr);
            continue;
        }

        ASSERT_NE (wave, nullptr);
        const auto heldFrames = static_cast<std::uint32_t> ((length - dataStart) / 4);
        const auto lastFrame = heldFrames == 0 ? 0u : heldFrames - 1;
        EXPECT_EQ (wave->getData().size(), length - dataStart);
        EXPECT_EQ (wave->getNumFrames(), heldFrames);
        EXPECT_TRUE (wave->isLooped());
        EXPECT_EQ (wave->getLoopStart(), std::min (2u, lastFrame));
        EXPECT_EQ (wave->getLoopEnd(), std::min (9u, heldFrames));
        expectUsable (*wave);
    }
}

TEST_F (WaveFileTest, PathsThatAreNotReadableFilesGiveNone)
{
    EXPECT_EQ (readWavFile (directory.file ("missing.wav")), nullptr);
    EXPECT_EQ (readWavFile (directory.getPath().string()), nullptr);
}

//==============================================================================
TEST_F (WaveFileTest, LoopSettersClampIntoTheWave)
{
    writeWav (directory.file ("loop.wav"), { 16, 1, 44100, monoData });
    const auto wave = readWavFile (directory.file ("loop.wav"));
    ASSERT_NE (wave, nullptr);

    constexpr auto n = static_cast<std::int64_t> (monoFrames);
    // The loop end may sit one past the last frame (a loop through it); the start may not.
    struct Case { std::int64_t value; std::uint32_t start, end; };
    const Case cases[] {
        { -5, 0, 0 }, { 0, 0, 0 }, { 150, 150, 150 }, { n - 1, monoFrames - 1, monoFrames - 1 }, { n, monoFrames - 1, monoFrames },
        { n + 10, monoFrames - 1, monoFrames }, { std::numeric_limits<std::int64_t>::min(), 0, 0 },
        { std::numeric_limits<std::int64_t>::max(), monoFrames - 1, monoFrames },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        wave->setLoopStart (c.value);
        wave->setLoopEnd (c.value);
        EXPECT_EQ (wave->getLoopStart(), c.start);
        EXPECT_EQ (wave->getLoopEnd(), c.end);
    }

    for (const auto value : { std::int64_t { -5 }, std::int64_t { 0 }, std::int64_t { 10 } })
    {
        WaveFile empty (1, 44100, 16, 0, {}, value, value, true);
        empty.setLoopEnd (value + 1);
        EXPECT_EQ (empty.getLoopStart(), 0u);
        EXPECT_EQ (empty.getLoopEnd(), 0u);
    }
}

TEST (WaveFileConstruction, DocumentDataBuildsAUsableWave)
{
    const WaveFile stereo (2, 48000, 16, 3, Bytes (12, 0), -4, 10, true);
    EXPECT_EQ (stereo.getFormatTag(), 1);
    EXPECT_EQ (stereo.getSampleRate(), 48000);
    EXPECT_EQ (stereo.getNumFrames(), 3u);
    EXPECT_EQ (stereo.getLoopStart(), 0u);
    EXPECT_EQ (stereo.getLoopEnd(), 3u);
    EXPECT_TRUE (stereo.isLooped());
    EXPECT_NE (stereo.getConverter(), nullptr);

    // A frame count the data cannot cover is cut to what the data holds.
    const WaveFile overPromised (1, 44100, 16, 100, Bytes (10, 0), 0, 99, false);
    EXPECT_EQ (overPromised.getNumFrames(), 5u);
    EXPECT_EQ (overPromised.getLoopEnd(), 5u);
    expectUsable (overPromised);

    const WaveFile wide (1, 44100, 12, 2, Bytes (2, 0x40), 0, 1, false);
    EXPECT_EQ (wide.getConverter(), nullptr);
    EXPECT_EQ (wide.getSample (0, 1), 0.0f);
    EXPECT_EQ (wide.getSample (1, 0), 0.0f);

    const WaveFile unread;
    EXPECT_EQ (unread.getSample (0, 0), 0.0f);
}

} // namespace

//==============================================================================
namespace
{

struct FormatCase
{
    const char* name;
    WavDescription file;
    std::vector<std::vector<float>> frames;   // left, right (mono: one value); empty: refused
    const char* shown;                        // the format text, or a word of the reason for a refusal
};

constexpr float unit24 = 1.0f / 8388608.0f;
constexpr float unit32 = 1.0f / 2147483648.0f;
const float notANumber = std::numeric_limits<float>::quiet_NaN();

std::vector<FormatCase> formatCases()
{
    return {
        { "24-bit mono", { 24, 1, 48000, pcm24 ({ -8388608, 8388607, 1, -1, 0x123456 }) },
          { { -1.0f }, { 8388607 * unit24 }, { unit24 }, { -unit24 }, { 0x123456 * unit24 } }, "24-bit mono" },
        { "24-bit stereo", { 24, 2, 48000, pcm24 ({ -8388608, 4194304, 0x7FFFFF, -2, 5, 6 }) },
          { { -1.0f, 0.5f }, { 8388607 * unit24, -2 * unit24 }, { 5 * unit24, 6 * unit24 } }, "24-bit stereo" },
        { "32-bit integer stereo", { 32, 2, 48000, pcm32 ({ std::numeric_limits<std::int32_t>::min(), 0x40000000, 1, -65536, 2147483647, 0 }) },
          { { -1.0f, 0.5f }, { unit32, -65536 * unit32 }, { 1.0f, 0.0f } }, "32-bit stereo" },
        { "32-bit float mono: within full scale exact, beyond it clipped, NaN silent",
          { 32, 1, 48000, float32 ({ -1.0f, 0.5f, 0.99999994f, 0.01171875f, -0.3f, 1.5f, -2.0f, 1.0e-10f, notANumber }), std::nullopt,
            SmplPlacement::beforeData, 3 },
          { { -1.0f }, { 0.5f }, { 0.99999994f }, { 0.01171875f }, { -0.3f }, { 1.0f }, { -1.0f }, { 0.0f }, { 0.0f } }, "32-bit float mono" },
        { "extensible float stereo", { 32, 2, 48000, float32 ({ 0.25f, -0.25f, 0.75f, -0.125f }), std::nullopt, SmplPlacement::beforeData, 3, true },
          { { 0.25f, -0.25f }, { 0.75f, -0.125f } }, "32-bit float stereo" },
        { "extensible 24-bit stereo", { 24, 2, 48000, pcm24 ({ 1, 2, 3, 4 }), std::nullopt, SmplPlacement::beforeData, 1, true },
          { { unit24, 2 * unit24 }, { 3 * unit24, 4 * unit24 } }, "24-bit stereo" },
        { "extensible 16-bit mono", { 16, 1, 48000, pcm16 ({ -32768, 16384 }), std::nullopt, SmplPlacement::beforeData, 1, true },
          { { -1.0f }, { 0.5f } }, "16-bit mono" },
        { "six channels are refused", { 16, 6, 48000, pcm16 (std::vector<std::int16_t> (12, 5)) }, {}, "6 channels" },
        { "64-bit float is refused", { 64, 1, 48000, Bytes (16, 0), std::nullopt, SmplPlacement::beforeData, 3 }, {}, "64-bit" },
        { "compressed data is refused", { 16, 1, 48000, Bytes (8, 0), std::nullopt, SmplPlacement::beforeData, 2 }, {}, "neither" },
    };
}

/** A looping zone on key 60 of the wave, played at one frame per sample and unit level. */
std::vector<float> playFrames (const WaveFile& wave, std::uint32_t samples, bool right)
{
    auto copy = std::make_unique<WaveFile> (static_cast<std::uint16_t> (wave.getNumChannels()), 48000u,
                                            static_cast<std::uint16_t> (wave.getBitsPerSample()), wave.getNumFrames(),
                                            wave.getData(), 0, wave.getNumFrames(), false);
    SamplerEngine::Zone zone ("played", std::move (copy), 60, 60, 0);
    zone.setPlayMode (SamplerEngine::PlayMode::Loop);
    SamplerEngine::Voice voice (nullptr, &zone, 60, 127);
    std::vector<float> left (samples, 0.0f), rightSide (samples, 0.0f);
    EXPECT_TRUE (voice.render (left.data(), rightSide.data(), samples, 48000.0, 120.0));
    return right ? rightSide : left;
}

} // namespace

TEST_F (WaveFileTest, ReadsTheFormatsPeopleHaveAndPlaysAndSavesThemExactly)
{
    for (const auto& c : formatCases())
    {
        SCOPED_TRACE (c.name);
        const auto path = directory.file ("format.wav");
        writeWav (path, c.file);
        std::string whyNot;
        const auto wave = readWavFile (path, whyNot);

        if (c.frames.empty())
        {
            EXPECT_EQ (wave, nullptr);
            EXPECT_NE (whyNot.find (c.shown), std::string::npos) << whyNot;
            continue;
        }

        ASSERT_NE (wave, nullptr) << whyNot;
        EXPECT_EQ (whyNot, "");
        EXPECT_EQ (wave->describeFormat(), c.shown);
        const auto numFrames = static_cast<std::uint32_t> (c.frames.size());
        ASSERT_EQ (wave->getNumFrames(), numFrames);
        expectUsable (*wave);

        // Through a document: the same bytes, the same samples.
        SamplerEngine::Part part (0, nullptr);
        part.addZone (std::make_unique<SamplerEngine::Zone> ("format", readWavFile (path), 60, 60, 0));
        const auto text = SamplerEngine::writeProgramDocument (part);
        const auto read = SamplerEngine::readProgramDocument (text.data(), text.size());
        ASSERT_NE (read, nullptr);
        ASSERT_EQ (read->getZones().size(), 1u);
        const auto& saved = *read->getZones().front()->getWave();
        EXPECT_EQ (saved.getData(), wave->getData());
        EXPECT_EQ (saved.getBitsPerSample(), wave->getBitsPerSample());

        for (std::uint32_t frame = 0; frame < numFrames; ++frame)
            for (std::int32_t channel = 0; channel < 2; ++channel)
            {
                const float expected = channel == 1 ? c.frames[frame].back() : c.frames[frame].front();
                EXPECT_EQ (wave->getSample (channel, frame), expected) << "frame " << frame << " channel " << channel;
                EXPECT_EQ (saved.getSample (channel, frame), expected) << "saved, frame " << frame << " channel " << channel;
            }

        // Played by a voice, wrap after wrap: exactly the file's frames.
        for (const bool right : { false, true })
        {
            const auto played = playFrames (*wave, 3 * numFrames, right);
            for (std::uint32_t i = 0; i < played.size(); ++i)
                ASSERT_EQ (played[i], wave->getSample (right ? 1 : 0, i % numFrames)) << "sample " << i;
        }
    }
}
