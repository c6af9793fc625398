#pragma once

#include "importers/sf2/Sf2Generator.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <string>

namespace Importers
{

class Sf2SampleHeader;

/** One playable zone of a preset: an instrument zone seen through the preset
    zone that holds its instrument, with every generator resolved as the format
    defines it: the instrument's global zone gives the defaults of its zones,
    an instrument zone's own values replace them, and the preset's values
    (its global zone's, replaced by the preset zone's own) are added as
    offsets to the generators where that applies. The key and velocity ranges
    are those of both levels intersected. */
class Sf2Zone
{
public:
    /** The resolved values, by generator number (Sf2Generator::defaultOf where no level sets one). */
    std::array<std::int32_t, Sf2Generator::count> values {};
    /** The generators some level of the zone sets (either level, global zones included). */
    std::bitset<Sf2Generator::count> setByBank;

    std::uint32_t sampleIndex = 0;
    std::int32_t keyLow = 0;
    std::int32_t keyHigh = 127;
    std::int32_t velocityLow = 0;
    std::int32_t velocityHigh = 127;
    /** Modulators of the four zones that shape this one (both levels, global zones included). */
    std::uint32_t modulators = 0;

    std::string instrumentName;
    /** The zone's place in the bank, for messages: the preset zone and instrument zone (bag) numbers. */
    std::uint32_t presetBag = 0;
    std::uint32_t instrumentBag = 0;

    std::int32_t get (Sf2Generator::Id id) const noexcept { return values[id]; }
    bool isSet (Sf2Generator::Id id) const noexcept { return setByBank.test (id); }

    /** The part of its sample the zone plays, in frames from the sample's own
        first frame, with its loop: the header's points moved by the zone's
        address offsets (fine + 32768 × coarse). */
    struct Window
    {
        std::int64_t start = 0;
        std::int64_t end = 0;
        std::int64_t loopStart = 0;
        std::int64_t loopEnd = 0;
        /** The loop lies inside the window and holds at least one frame. */
        bool loopUsable = false;
        /** An offset pointed outside the sample: start or end was brought back inside. */
        bool clamped = false;
        /** The loop ran past the window and was cut back to it. */
        bool loopCut = false;

        std::int64_t frames() const noexcept { return end - start; }
    };

    /** The window in a sample of that many frames (for PCM the header's
        length; for a compressed sample what decoding gave). An empty window
        (start at or past end) means nothing plays. */
    Window windowIn (const Sf2SampleHeader& header, std::int64_t sampleFrames) const noexcept;
};

} // namespace Importers
