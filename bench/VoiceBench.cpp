// Rendering cost of held looping voices: 16-bit stereo waves at 44.1 kHz
// played at 48 kHz in blocks of 512 samples on one thread.
//   (a) filter None, no modulation slots
//   (b) LowPass filter and two slots, LFO1 -> Pitch and AEG -> Amp
//   (c) as (a), 256 voices, for each stored sample width (8, 16, 24, 32 bits):
//       every width has a reader of its own, which should cost what 16 bits do
//   (d) as (a), 256 voices, for each read between frames (None, Linear, Cubic):
//       None is the block render's stretch reads, the others a sample at a time
// Figures: time per voice-sample, voice-samples per second, real-time factor
// (audio seconds rendered per second) and the heap taken per voice.

#include "engine/zone/ModMatrix.h"
#include "engine/model/Multi.h"
#include "engine/model/Part.h"
#include "engine/voice/Voice.h"
#include "engine/wave/WaveFile.h"
#include "engine/zone/Zone.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace SamplerEngine;

namespace
{

constexpr double hostRate = 48000.0;
constexpr double tempo = 120.0;
constexpr std::size_t blockSize = 512;
constexpr std::size_t numZones = 16;
constexpr std::size_t keysPerZone = 4;
constexpr std::uint32_t waveFrames = 48000;
constexpr std::int32_t lowestKey = 36;

std::unique_ptr<WaveFile> makeSineWave (std::size_t index, int bits)
{
    const auto bytesPerSample = static_cast<std::size_t> (bits / 8);
    std::vector<std::uint8_t> data;
    data.reserve (waveFrames * 2 * bytesPerSample);
    const double cyclesPerFrame = (110.0 + 7.0 * static_cast<double> (index)) / 44100.0;
    const double fullScale = std::ldexp (0.6, bits - 1);
    for (std::uint32_t frame = 0; frame < waveFrames; ++frame)
        for (int channel = 0; channel < 2; ++channel)
        {
            auto value = static_cast<std::int64_t> (fullScale * std::sin (6.283185307179586 * cyclesPerFrame * frame + channel));
            if (bits == 8)
                value += 128;   // 8-bit samples are unsigned
            for (std::size_t byte = 0; byte < bytesPerSample; ++byte)
                data.push_back (static_cast<std::uint8_t> ((static_cast<std::uint64_t> (value) >> (8 * byte)) & 0xff));
        }
    return std::make_unique<WaveFile> (2, 44100, static_cast<std::uint16_t> (bits), waveFrames, std::move (data),
                                       1000, waveFrames - 1000, true);
}

void addZones (Part& part, bool shaped, int bits, Interpolation interpolation)
{
    for (std::size_t i = 0; i < numZones; ++i)
    {
        const auto key = lowestKey + static_cast<std::int32_t> (i * keysPerZone);
        auto zone = std::make_unique<Zone> ("bench", makeSineWave (i, bits), key, key + static_cast<std::int32_t> (keysPerZone) - 1, 0);
        zone->setPlayMode (PlayMode::Loop);
        zone->setPan (0.2f);
        zone->setInterpolation (interpolation);
        if (shaped)
        {
            zone->getFilter()->setType (FilterType::LowPass);
            zone->getFilter()->setCutoff (0.4);
            zone->getFilter()->setResonance (0.3);
            auto* vibrato = zone->getModMatrix()->getSlot (0);
            vibrato->setEnabled (true);
            vibrato->setSource (ModSource::LFO1);
            vibrato->setDestination (ModDestination::Pitch);
            vibrato->setAmount (0.3);
            auto* level = zone->getModMatrix()->getSlot (1);
            level->setEnabled (true);
            level->setSource (ModSource::AEG);
            level->setDestination (ModDestination::Amp);
            level->setAmount (-10.0);
        }
        part.addZone (std::move (zone));
    }
}

std::size_t heapInUse()
{
    return mallinfo2().uordblks;
}

void renderHeldVoices (benchmark::State& state, bool shaped, int bits = 16, Interpolation interpolation = Interpolation::None)
{
    const auto numVoices = static_cast<std::size_t> (state.range (0));

    const auto heapBefore = heapInUse();
    auto multi = std::make_unique<Multi>();
    multi->prepare (numVoices, blockSize);
    auto* part = multi->getPart (0);
    const auto heapForEngine = heapInUse();
    addZones (*part, shaped, bits, interpolation);
    const auto heapForZones = heapInUse() - heapForEngine;

    for (std::size_t v = 0; v < numVoices; ++v)
        part->noteOn (lowestKey + static_cast<std::int32_t> (v % (numZones * keysPerZone)), 100);

    std::vector<float> left (blockSize), right (blockSize);
    BusTable buses (8);
    buses[0].active = true;
    buses[0].numSamples = static_cast<std::int64_t> (blockSize);
    buses[0].channels = { left.data(), right.data() };

    // Past the attack, into steady playing.
    for (int block = 0; block < 20; ++block)
        multi->render (buses, hostRate, tempo);
    if (part->getNumVoices() != numVoices)
        state.SkipWithError ("voices ended");

    for (auto _ : state)
    {
        std::fill (left.begin(), left.end(), 0.0f);
        std::fill (right.begin(), right.end(), 0.0f);
        multi->render (buses, hostRate, tempo);
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
        benchmark::ClobberMemory();
    }

    const auto voiceSamples = static_cast<double> (state.iterations()) * static_cast<double> (numVoices * blockSize);
    const auto audioSeconds = static_cast<double> (state.iterations()) * static_cast<double> (blockSize) / hostRate;
    state.counters["time_per_voice_sample"] = benchmark::Counter (voiceSamples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["voice_samples_per_s"] = benchmark::Counter (voiceSamples, benchmark::Counter::kIsRate);
    state.counters["realtime_factor"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate);
    state.counters["bytes_per_voice"] = static_cast<double> (heapForEngine - heapBefore) / static_cast<double> (numVoices);
    state.counters["wave_bytes_total"] = static_cast<double> (heapForZones);
}

void BM_HeldVoicesPlain (benchmark::State& state) { renderHeldVoices (state, false); }
void BM_HeldVoicesFilteredModulated (benchmark::State& state) { renderHeldVoices (state, true); }
void BM_HeldVoicesOfWidth (benchmark::State& state)
{
    renderHeldVoices (state, false, static_cast<int> (state.range (1)));
}

void BM_HeldVoicesInterpolated (benchmark::State& state)
{
    renderHeldVoices (state, false, 16, static_cast<Interpolation> (state.range (1)));
}

} // namespace

BENCHMARK (BM_HeldVoicesPlain)->Arg (64)->Arg (256)->Arg (1024)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_HeldVoicesFilteredModulated)->Arg (64)->Arg (256)->Arg (1024)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_HeldVoicesOfWidth)->ArgsProduct ({ { 256 }, { 8, 16, 24, 32 } })->ArgNames ({ "voices", "bits" })->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_HeldVoicesInterpolated)->ArgsProduct ({ { 256 }, { 0, 1, 2 } })->ArgNames ({ "voices", "interpolation" })->Unit (benchmark::kMicrosecond);
