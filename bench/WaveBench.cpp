// Cost of reading a wave's samples, per frame, for every format that has a
// converter. A stereo frame is what a voice reads per output sample: getSample
// for channel 0 and channel 1, called on a WaveFile (what a voice holds), on the
// DSP::Wave interface.

#include "engine/wave/WaveFile.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace
{

constexpr std::uint32_t framesPerBlock = 4096;

std::unique_ptr<SamplerEngine::WaveFile> makeWave (std::uint16_t bitsPerSample, std::uint16_t numChannels)
{
    const auto numBytes = static_cast<std::size_t> (framesPerBlock) * numChannels * (bitsPerSample / 8u);
    std::vector<std::uint8_t> data (numBytes);
    for (std::size_t i = 0; i < numBytes; ++i)
        data[i] = static_cast<std::uint8_t> (i * 37 + 11);

    return std::make_unique<SamplerEngine::WaveFile> (numChannels, 44100, bitsPerSample, framesPerBlock,
                                                      std::move (data), 0, framesPerBlock - 1, false);
}

/** Reads both channels of every frame into two output blocks, as a voice does
    for a stereo output. WaveType is the type the caller holds: DSP::Wave
    (a virtual call per sample) or WaveFile, which a voice gets from its zone. */
template <typename WaveType>
void readFrames (benchmark::State& state, std::uint16_t bitsPerSample, std::uint16_t numChannels)
{
    const auto owned = makeWave (bitsPerSample, numChannels);
    const WaveType* wave = owned.get();
    benchmark::DoNotOptimize (wave);

    std::vector<float> left (framesPerBlock);
    std::vector<float> right (framesPerBlock);

    for (auto _ : state)
    {
        for (std::uint32_t frame = 0; frame < framesPerBlock; ++frame)
        {
            left[frame] = wave->getSample (0, frame);
            right[frame] = wave->getSample (1, frame);
        }
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
        benchmark::ClobberMemory();
    }

    state.counters["per_frame"] = benchmark::Counter (framesPerBlock, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

using SamplerEngine::WaveFile;
using DSP::Wave;



// Through WaveFile, the type a voice holds.
void BM_Frame16BitStereo (benchmark::State& state) { readFrames<WaveFile> (state, 16, 2); }
void BM_Frame16BitMono (benchmark::State& state)   { readFrames<WaveFile> (state, 16, 1); }
void BM_Frame8BitStereo (benchmark::State& state)  { readFrames<WaveFile> (state, 8, 2); }
void BM_Frame8BitMono (benchmark::State& state)    { readFrames<WaveFile> (state, 8, 1); }

// Through the DSP::Wave interface: one virtual call more per sample.
void BM_Frame16BitStereoViaInterface (benchmark::State& state) { readFrames<Wave> (state, 16, 2); }
void BM_Frame8BitMonoViaInterface (benchmark::State& state)    { readFrames<Wave> (state, 8, 1); }

// Every width with a converter, mono and stereo: 24 and 32 bits against 8 and 16.
void BM_FrameOfWidth (benchmark::State& state)
{
    readFrames<WaveFile> (state, static_cast<std::uint16_t> (state.range (0)), static_cast<std::uint16_t> (state.range (1)));
}

BENCHMARK (BM_FrameOfWidth)->ArgsProduct ({ { 8, 16, 24, 32 }, { 1, 2 } })->ArgNames ({ "bits", "channels" });
BENCHMARK (BM_Frame16BitStereo);
BENCHMARK (BM_Frame16BitMono);
BENCHMARK (BM_Frame8BitStereo);
BENCHMARK (BM_Frame8BitMono);
BENCHMARK (BM_Frame16BitStereoViaInterface);
BENCHMARK (BM_Frame8BitMonoViaInterface);

} // namespace
