#pragma once

#include <cstdint>
#include <string>

namespace Importers
{

/** One sample of a bank as its header describes it, and whether the bank's
    data can give it.

    For PCM samples start, end (one past the last point), loopStart and loopEnd
    (the first point after the loop) count 16-bit points from the start of the
    bank's sample data. A compressed sample (Ogg Vorbis) has start and end as
    byte offsets of its stream in that data and its loop counted in decoded
    frames from the sample's own start. */
class Sf2SampleHeader
{
public:
    enum Type : std::uint16_t
    {
        mono = 1,
        right = 2,
        left = 4,
        linked = 8,
        compressedFlag = 0x10,
        rom = 0x8000
    };

    std::string name;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    std::uint32_t loopStart = 0;
    std::uint32_t loopEnd = 0;
    std::uint32_t sampleRate = 0;
    std::uint8_t originalPitch = 60;
    std::int8_t pitchCorrection = 0;
    std::uint16_t link = 0;
    std::uint16_t type = mono;
    /** The bank's data holds the sample (checked by the parser). */
    bool usable = false;
    /** Why the sample cannot be played, when it is not usable. */
    std::string problem;

    bool isCompressed() const noexcept { return (type & compressedFlag) != 0; }
    bool isLeft() const noexcept { return (type & left) != 0; }
    bool isRight() const noexcept { return (type & right) != 0; }
    bool isRom() const noexcept { return (type & rom) != 0; }

    /** The root key: the original pitch, or 60 where it says none (255) or is no key. */
    std::int32_t rootKey() const noexcept { return originalPitch <= 127 ? originalPitch : 60; }

    /** Frames of a PCM sample (end - start); 0 for a compressed one, whose length only decoding tells. */
    std::int64_t pcmFrames() const noexcept;
    /** The loop counted from the sample's own first frame. */
    std::int64_t loopStartWithin() const noexcept;
    std::int64_t loopEndWithin() const noexcept;
};

} // namespace Importers
