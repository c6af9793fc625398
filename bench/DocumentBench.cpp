// Save and restore of a multi holding 100 MB of 16-bit samples (ten zones of
// 10 MB), the size of a large project's saved state. Each direction reports its
// time and, as counters, the process's peak resident memory while it ran
// (VmHWM after resetting it) in MB and as a multiple of the sample bytes.
#include "engine/model/Multi.h"
#include "engine/model/Part.h"
#include "engine/zone/Zone.h"
#include "engine/documents/DocumentReader.h"
#include "engine/documents/DocumentWriter.h"

#include "PeakMemory.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <random>
#include <string>

namespace
{
    using namespace SamplerEngine;

    constexpr std::size_t numZones = 10;
    constexpr std::size_t bytesPerZone = 10 * 1000 * 1000;
    constexpr double sampleMegabytes = numZones * bytesPerZone / 1.0e6;

    std::unique_ptr<Multi> makeLargeMulti()
    {
        auto multi = std::make_unique<Multi>();
        std::mt19937 random (42);
        for (std::size_t z = 0; z < numZones; ++z)
        {
            std::vector<std::uint8_t> data (bytesPerZone);
            for (auto& byte : data)
                byte = static_cast<std::uint8_t> (random());
            const auto frames = static_cast<std::uint32_t> (bytesPerZone / 4);
            auto wave = std::make_unique<WaveFile> (std::uint16_t { 2 }, 48000u, std::uint16_t { 16 }, frames, std::move (data),
                                                    0, frames - 1, true);
            const auto key = static_cast<std::int32_t> (z * 12);
            multi->getPart (z % partCount)->addZone (std::make_unique<Zone> ("zone " + std::to_string (z), std::move (wave), key, key + 11, 0));
        }
        return multi;
    }

    void reportPeak (benchmark::State& state)
    {
        const auto peak = PeakMemory::megabytes();
        state.counters["peak_MB"] = peak;
        state.counters["peak_per_sample_byte"] = peak / sampleMegabytes;
    }
}

static void BM_SaveMulti (benchmark::State& state)
{
    const auto multi = makeLargeMulti();
    PeakMemory::reset();
    for (auto _ : state)
    {
        auto text = SamplerEngine::writeMultiDocument (*multi);
        benchmark::DoNotOptimize (text.data());
        state.counters["text_MB"] = static_cast<double> (text.size()) / 1.0e6;
    }
    reportPeak (state);
}

static void BM_RestoreMulti (benchmark::State& state)
{
    // The saved text alone, as a host hands it back: the multi it came from is gone.
    const auto text = SamplerEngine::writeMultiDocument (*makeLargeMulti());
    PeakMemory::reset();
    for (auto _ : state)
    {
        auto multi = SamplerEngine::readMultiDocument (text.data(), text.size());
        if (multi == nullptr)
            state.SkipWithError ("the saved multi did not read back");
        benchmark::DoNotOptimize (multi.get());
    }
    reportPeak (state);
}

BENCHMARK (BM_SaveMulti)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();
BENCHMARK (BM_RestoreMulti)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();
