#pragma once

#include "engine/wave/WaveFile.h"
#include "engine/zone/Zone.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace SineZones
{

/** A 16-bit stereo wave of a sine (left) and its negation (right), looped over its second half. */
inline std::unique_ptr<SamplerEngine::WaveFile> makeSineWave (std::uint32_t frames = 4800, std::uint32_t sampleRate = 48000)
{
    std::vector<std::uint8_t> data;
    data.reserve (frames * 4);
    for (std::uint32_t i = 0; i < frames; ++i)
    {
        const auto value = static_cast<std::int16_t> (std::lround (12000.0 * std::sin (2.0 * 3.14159265358979 * 440.0 * i / sampleRate)));
        for (const auto sample : { value, static_cast<std::int16_t> (-value) })
        {
            const auto bits = static_cast<std::uint16_t> (sample);
            data.push_back (static_cast<std::uint8_t> (bits & 0xFF));
            data.push_back (static_cast<std::uint8_t> (bits >> 8));
        }
    }
    return std::make_unique<SamplerEngine::WaveFile> (std::uint16_t { 2 }, sampleRate, std::uint16_t { 16 }, frames,
                                                      std::move (data), frames / 2, frames - 1, true);
}

/** A new-wave zone over [lowKey, highKey] rooted at lowKey, playing a looped sine. */
inline std::unique_ptr<SamplerEngine::Zone> makeZone (const std::string& name, int lowKey, int highKey,
                                                     SamplerEngine::PlayMode mode = SamplerEngine::PlayMode::Loop)
{
    auto zone = std::make_unique<SamplerEngine::Zone> (name, makeSineWave(), lowKey, highKey, 0);
    zone->setPlayMode (mode);
    return zone;
}

} // namespace SineZones
