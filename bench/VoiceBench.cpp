// Rendering cost of held looping voices: 16-bit stereo waves at 44.1 kHz
// played at 48 kHz in blocks of 512 samples on one thread.
//   (a) filter None, no modulation slots
//   (b) LowPass filter and two slots, LFO1 -> Pitch and AEG -> Amp
// Figures: time per voice-sample, voice-samples per second, real-time factor
// (audio seconds rendered per second) and the heap taken per voice.

#include "engine/ModMatrix.h"
#include "engine/Multi.h"
#include "engine/Part.h"
#include "engine/Voice.h"
#include "engine/WaveFile.h"
#include "engine/Zone.h"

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

std::unique_ptr<WaveFile> makeSineWave (std::size_t index)
{
    std::vector<std::uint8_t> data;
    data.reserve (waveFrames * 4);
    const double cyclesPerFrame = (110.0 + 7.0 * static_cast<double> (index)) / 44100.0;
    for (std::uint32_t frame = 0; frame < waveFrames; ++frame)
        for (int channel = 0; channel < 2; ++channel)
        {
            const auto value = static_cast<std::int16_t> (20000.0 * std::sin (6.283185307179586 * cyclesPerFrame * frame + channel));
            data.push_back (static_cast<std::uint8_t> (static_cast<std::uint16_t> (value) & 0xff));
            data.push_back (static_cast<std::uint8_t> (static_cast<std::uint16_t> (value) >> 8));
        }
    return std::make_unique<WaveFile> (2, 44100, 16, waveFrames, std::move (data), 1000, waveFrames - 1000, true);
}

void addZones (Part& part, bool shaped)
{
    for (std::size_t i = 0; i < numZones; ++i)
    {
        const auto key = lowestKey + static_cast<std::int32_t> (i * keysPerZone);
        auto zone = std::make_unique<Zone> ("bench", makeSineWave (i), key, key + static_cast<std::int32_t> (keysPerZone) - 1, 0);
        zone->setPlayMode (PlayMode::Loop);
        zone->setPan (0.2f);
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

void renderHeldVoices (benchmark::State& state, bool shaped)
{
    const auto numVoices = static_cast<std::size_t> (state.range (0));

    const auto heapBefore = heapInUse();
    auto multi = std::make_unique<Multi>();
    multi->prepare (numVoices, blockSize);
    auto* part = multi->getPart (0);
    const auto heapForEngine = heapInUse();
    addZones (*part, shaped);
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

} // namespace

BENCHMARK (BM_HeldVoicesPlain)->Arg (64)->Arg (256)->Arg (1024)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_HeldVoicesFilteredModulated)->Arg (64)->Arg (256)->Arg (1024)->Unit (benchmark::kMicrosecond);
