#pragma once

#include "engine/core/BusBuffer.h"
#include "engine/wave/WaveFile.h"
#include "engine/zone/Zone.h"

#include <cstdint>
#include <memory>
#include <vector>

/** Small generated waves and zones for the engine's voice, modulation and part tests. */
namespace TestSupport
{

/** The value a ramp wave holds in its left channel at a frame: frame / 32768,
    so a rendered sample at unit level tells which frame was read. */
float rampLeft (std::uint32_t frame);
/** The right channel of a ramp wave: -(frame + 1) / 32768. */
float rampRight (std::uint32_t frame);
/** The frame a left sample at unit level came from (-1 when it is no ramp value). */
std::int64_t frameOfLeft (float sample);

struct WaveSpec
{
    std::uint32_t frames = 1000;
    std::uint32_t sampleRate = 48000;
    std::uint16_t channels = 2;
    std::uint16_t bits = 16;
    std::int64_t loopStart = 0;
    std::int64_t loopEnd = -1;   // -1: the last frame
    bool looped = false;
};

/** A 16-bit wave whose samples are the ramp values above (frames < 32768);
    an 8-bit wave holds a fixed pseudo-random pattern instead. */
std::unique_ptr<SamplerEngine::WaveFile> makeWave (const WaveSpec& spec);

/** A new-wave zone for one key (60 unless given) with the wave. */
std::unique_ptr<SamplerEngine::Zone> makeZone (const WaveSpec& spec, SamplerEngine::PlayMode mode = SamplerEngine::PlayMode::Standard,
                                               std::int32_t key = 60);

/** Enables slot `index` of the zone's matrix with the routing given. */
void routeSlot (SamplerEngine::Zone& zone, std::size_t index, SamplerEngine::ModSource source, SamplerEngine::ModDestination destination,
                double amount, SamplerEngine::ModSource modificator = SamplerEngine::ModSource::None,
                SamplerEngine::ModMathFunction function = SamplerEngine::ModMathFunction::Identity);

/** A stereo block of silence, with the bus-table entry that points at it. */
struct StereoBlock
{
    explicit StereoBlock (std::size_t samples) : left (samples, 0.0f), right (samples, 0.0f) {}

    float* l() { return left.data(); }
    float* r() { return right.data(); }
    std::uint64_t size() const { return left.size(); }
    void clear();
    bool isSilent() const;

    std::vector<float> left;
    std::vector<float> right;
};

/** A bus table of `numBuses` active stereo buses of `samples` samples each. */
struct Buses
{
    Buses (std::size_t numBuses, std::size_t samples);

    SamplerEngine::BusTable table;
    std::vector<StereoBlock> blocks;
};

} // namespace TestSupport
