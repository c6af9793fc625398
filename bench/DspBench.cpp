#include "engine/shaping/EnvelopeState.h"
#include "engine/shaping/FilterState.h"
#include "engine/shaping/LfoState.h"
#include "engine/voice/FilterMix.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

using namespace SamplerEngine;

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr double controlStep = 128.0 / sampleRate;
    constexpr std::uint32_t blockSize = 512;
}

// One call per voice block, as a voice renders; the figure is per stereo sample.
static void BM_FilterLowPassPerStereoSample (benchmark::State& state)
{
    std::mt19937 generator (1);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::vector<float> left (blockSize), right (blockSize), busLeft (blockSize), busRight (blockSize);
    for (std::uint32_t i = 0; i < blockSize; ++i)
    {
        left[i] = noise (generator);
        right[i] = noise (generator);
    }

    FilterSettings settings;
    settings.setType (FilterType::LowPass);
    settings.setCutoff (0.4);
    settings.setResonance (0.5);
    FilterState filter;
    filter.startFrom (settings);
    for (auto _ : state)
    {
        FilterMix::addOne (filter, left.data(), right.data(), busLeft.data(), busRight.data(), blockSize, sampleRate);
        benchmark::DoNotOptimize (busLeft.data());
        benchmark::DoNotOptimize (busRight.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (static_cast<std::int64_t> (state.iterations()) * blockSize);
    state.counters["ns/stereo sample"] = benchmark::Counter (static_cast<double> (state.iterations()) * blockSize,
                                                             benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_FilterLowPassPerStereoSample);

static void BM_EnvelopeStep (benchmark::State& state)
{
    EnvelopeSettings settings;
    settings.setAttack (1.0);   // a 10 s attack stays in one stage for the whole run
    EnvelopeState envelope;
    envelope.copySettingsFrom (settings);
    envelope.trigger();
    for (auto _ : state)
    {
        envelope.step (controlStep);
        benchmark::DoNotOptimize (envelope.getValue());
        if (envelope.getStage() != EnvelopeStage::Attack)
            envelope.trigger();
    }
}
BENCHMARK (BM_EnvelopeStep);

static void BM_LfoStep (benchmark::State& state)
{
    LfoSettings zoneLfo;
    zoneLfo.setWaveform (static_cast<LfoWaveform> (state.range (0)));
    LfoState lfo;
    lfo.startFrom (zoneLfo);
    for (auto _ : state)
    {
        lfo.step (controlStep, 120.0);
        benchmark::DoNotOptimize (lfo.getValue());
    }
    state.SetLabel (lfoWaveformName (zoneLfo.getWaveform()));
}
BENCHMARK (BM_LfoStep)->Arg (static_cast<int> (LfoWaveform::Sine))->Arg (static_cast<int> (LfoWaveform::Triangle))
    ->Arg (static_cast<int> (LfoWaveform::Custom));
