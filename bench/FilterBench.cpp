// Cost of the stereo filter per voice-sample: one filter at a time (a group
// of one, FilterMix::addOne) against groups of filters interleaved
// (FilterMix), on blocks of 512 samples of noise in buffers that stay in
// cache, the output added into a bus as voices do.

#include "engine/shaping/FilterState.h"
#include "engine/voice/FilterMix.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

using namespace SamplerEngine;

namespace
{

constexpr double hostRate = 48000.0;
constexpr std::uint32_t blockSize = 512;

struct FilterSet
{
    explicit FilterSet (std::size_t count) : filters (count), left (count), right (count), busLeft (blockSize), busRight (blockSize)
    {
        std::mt19937 generator (1);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        for (std::size_t f = 0; f < count; ++f)
        {
            FilterSettings settings;
            settings.setType (FilterType::LowPass);
            settings.setCutoff (0.2 + 0.1 * static_cast<double> (f));
            settings.setResonance (0.3);
            filters[f].startFrom (settings);
            left[f].resize (blockSize);
            right[f].resize (blockSize);
            for (auto& s : left[f]) s = noise (generator);
            for (auto& s : right[f]) s = noise (generator);
        }
    }

    std::vector<FilterState> filters;
    std::vector<std::vector<float>> left, right;
    std::vector<float> busLeft, busRight;
};

void report (benchmark::State& state, std::size_t filters)
{
    const auto voiceSamples = static_cast<double> (state.iterations()) * static_cast<double> (filters * blockSize);
    state.counters["time_per_voice_sample"] = benchmark::Counter (voiceSamples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_FilterOneAtATime (benchmark::State& state)
{
    constexpr std::size_t count = FilterMix::maxLanes / 2;
    FilterSet set (count);
    for (auto _ : state)
    {
        for (std::size_t f = 0; f < count; ++f)
            FilterMix::addOne (set.filters[f], set.left[f].data(), set.right[f].data(), set.busLeft.data(), set.busRight.data(),
                               blockSize, hostRate);
        benchmark::ClobberMemory();
    }
    report (state, count);
}

void BM_FilterGroup (benchmark::State& state)
{
    const auto count = static_cast<std::size_t> (state.range (0));
    FilterSet set (count);
    for (auto _ : state)
    {
        FilterMix mix (blockSize, hostRate);
        for (std::size_t f = 0; f < count; ++f)
            mix.add (set.filters[f], set.left[f].data(), set.right[f].data(), set.busLeft.data(), set.busRight.data());
        mix.flush();
        benchmark::ClobberMemory();
    }
    report (state, count);
}

} // namespace

BENCHMARK (BM_FilterOneAtATime);
BENCHMARK (BM_FilterGroup)->DenseRange (2, 4);
