#include "support/TestZones.h"

#include "engine/zone/ModMatrix.h"

#include <algorithm>
#include <cmath>

namespace TestSupport
{

using namespace SamplerEngine;

namespace
{
    constexpr float sixteenBitUnit = 1.0f / 32768.0f;

    std::int16_t rampValueLeft (std::uint32_t frame) { return static_cast<std::int16_t> (frame); }
    std::int16_t rampValueRight (std::uint32_t frame) { return static_cast<std::int16_t> (-static_cast<std::int32_t> (frame) - 1); }

    void appendLittleEndian (std::vector<std::uint8_t>& bytes, std::int16_t value)
    {
        const auto raw = static_cast<std::uint16_t> (value);
        bytes.push_back (static_cast<std::uint8_t> (raw & 0xff));
        bytes.push_back (static_cast<std::uint8_t> (raw >> 8));
    }
}

float rampLeft (std::uint32_t frame) { return rampValueLeft (frame) * sixteenBitUnit; }
float rampRight (std::uint32_t frame) { return rampValueRight (frame) * sixteenBitUnit; }

std::int64_t frameOfLeft (float sample)
{
    const double scaled = static_cast<double> (sample) * 32768.0;
    return scaled == std::floor (scaled) && scaled >= 0.0 ? static_cast<std::int64_t> (scaled) : -1;
}

std::unique_ptr<WaveFile> makeWave (const WaveSpec& spec)
{
    std::vector<std::uint8_t> data;
    for (std::uint32_t frame = 0; frame < spec.frames; ++frame)
    {
        if (spec.bits == 16)
        {
            appendLittleEndian (data, rampValueLeft (frame));
            if (spec.channels == 2)
                appendLittleEndian (data, rampValueRight (frame));
        }
        else
        {
            for (int channel = 0; channel < spec.channels * (spec.bits / 8); ++channel)
                data.push_back (static_cast<std::uint8_t> ((frame * 37u + static_cast<std::uint32_t> (channel) * 101u + 11u) & 0xffu));
        }
    }

    const auto loopEnd = spec.loopEnd < 0 ? static_cast<std::int64_t> (spec.frames) - 1 : spec.loopEnd;
    return std::make_unique<WaveFile> (spec.channels, spec.sampleRate, spec.bits, spec.frames, std::move (data),
                                       spec.loopStart, loopEnd, spec.looped);
}

std::unique_ptr<Zone> makeZone (const WaveSpec& spec, PlayMode mode, std::int32_t key)
{
    auto zone = std::make_unique<Zone> ("test", makeWave (spec), key, key, 0);
    zone->setPlayMode (mode);
    return zone;
}

void routeSlot (Zone& zone, std::size_t index, ModSource source, ModDestination destination, double amount,
                ModSource modificator, ModMathFunction function)
{
    auto* slot = zone.getModMatrix()->getSlot (index);
    slot->setEnabled (true);
    slot->setSource (source);
    slot->setDestination (destination);
    slot->setAmount (amount);
    slot->setModificator (modificator);
    slot->setMathFunction (function);
}

void StereoBlock::clear()
{
    std::fill (left.begin(), left.end(), 0.0f);
    std::fill (right.begin(), right.end(), 0.0f);
}

bool StereoBlock::isSilent() const
{
    const auto silent = [] (float x) { return x == 0.0f; };
    return std::all_of (left.begin(), left.end(), silent) && std::all_of (right.begin(), right.end(), silent);
}

Buses::Buses (std::size_t numBuses, std::size_t samples)
{
    blocks.reserve (numBuses);
    table.resize (numBuses);
    for (std::size_t i = 0; i < numBuses; ++i)
    {
        blocks.emplace_back (samples);
        table[i].active = true;
        table[i].numSamples = static_cast<std::int64_t> (samples);
        table[i].channels = { blocks[i].l(), blocks[i].r() };
    }
}

} // namespace TestSupport
