// Cost of the stereo filter per voice-sample: one filter at a time (process)
// against groups of filters interleaved (processGroup), on blocks of 512
// samples of noise in buffers that stay in cache.

#include "engine/shaping/Filter.h"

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
    explicit FilterSet (std::size_t count) : filters (count), left (count), right (count)
    {
        std::mt19937 generator (1);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        for (std::size_t f = 0; f < count; ++f)
        {
            filters[f].setType (FilterType::LowPass);
            filters[f].setCutoff (0.2 + 0.1 * static_cast<double> (f));
            filters[f].setResonance (0.3);
            left[f].resize (blockSize);
            right[f].resize (blockSize);
            for (auto& s : left[f]) s = noise (generator);
            for (auto& s : right[f]) s = noise (generator);
        }
    }

    std::vector<Filter> filters;
    std::vector<std::vector<float>> left, right;
};

void report (benchmark::State& state, std::size_t filters)
{
    const auto voiceSamples = static_cast<double> (state.iterations()) * static_cast<double> (filters * blockSize);
    state.counters["time_per_voice_sample"] = benchmark::Counter (voiceSamples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_FilterOneAtATime (benchmark::State& state)
{
    constexpr std::size_t count = Filter::maxGroup;
    FilterSet set (count);
    for (auto _ : state)
    {
        for (std::size_t f = 0; f < count; ++f)
            set.filters[f].process (set.left[f].data(), set.right[f].data(), blockSize, hostRate);
        benchmark::ClobberMemory();
    }
    report (state, count);
}

void BM_FilterGroup (benchmark::State& state)
{
    const auto count = static_cast<std::size_t> (state.range (0));
    FilterSet set (count);
    std::vector<Filter*> filters;
    std::vector<float*> lefts, rights;
    for (std::size_t f = 0; f < count; ++f)
    {
        filters.push_back (&set.filters[f]);
        lefts.push_back (set.left[f].data());
        rights.push_back (set.right[f].data());
    }
    for (auto _ : state)
    {
        Filter::processGroup (filters.data(), lefts.data(), rights.data(), count, blockSize, hostRate);
        benchmark::ClobberMemory();
    }
    report (state, count);
}

} // namespace

BENCHMARK (BM_FilterOneAtATime);
BENCHMARK (BM_FilterGroup)->DenseRange (2, 4);
