// How clean each way of reading between frames is: a looped sine played from
// an octave below its root to two octaves above, every third key, and the
// energy of everything that is not the note's own sine (aliases and the
// read's own error) against the sine's, in dB. Figures only (counters);
// the time is that of the renders.

#include "engine/voice/Voice.h"
#include "engine/wave/WaveFile.h"
#include "engine/zone/Zone.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

using namespace SamplerEngine;

namespace
{
    constexpr double rate = 48000.0;
    constexpr double rootHertz = 375.0;   // 128 frames a cycle: the loop of 375 cycles is seamless
    constexpr std::uint32_t frames = 48000;
    constexpr int rootKey = 60;

    std::unique_ptr<Zone> makeSineZone (Interpolation interpolation)
    {
        std::vector<std::uint8_t> data;
        data.reserve (frames * 2);
        for (std::uint32_t i = 0; i < frames; ++i)
        {
            const auto value = static_cast<std::int16_t> (std::lround (20000.0 * std::sin (2.0 * std::numbers::pi * rootHertz * i / rate)));
            const auto bits = static_cast<std::uint16_t> (value);
            data.push_back (static_cast<std::uint8_t> (bits & 0xFF));
            data.push_back (static_cast<std::uint8_t> (bits >> 8));
        }
        auto wave = std::make_unique<WaveFile> (std::uint16_t { 1 }, static_cast<std::uint32_t> (rate), std::uint16_t { 16 }, frames,
                                                std::move (data), 0, frames, true);
        auto zone = std::make_unique<Zone> ("sine", std::move (wave), 0, 127, 0);
        zone->setBaseNote (rootKey);
        zone->setPlayMode (PlayMode::Loop);
        zone->setInterpolation (interpolation);
        return zone;
    }

    /** Energy not at the frequency against the energy at it, in dB: a least
        squares fit of a sine and a cosine at the frequency (and a constant). */
    double noiseToSine (const std::vector<float>& samples, double hertz)
    {
        const double w = 2.0 * std::numbers::pi * hertz / rate;
        double ss = 0, cc = 0, sc = 0, sy = 0, cy = 0;
        for (std::size_t i = 0; i < samples.size(); ++i)
        {
            const double s = std::sin (w * static_cast<double> (i)), c = std::cos (w * static_cast<double> (i));
            ss += s * s; cc += c * c; sc += s * c;
            sy += s * samples[i]; cy += c * samples[i];
        }
        const double det = ss * cc - sc * sc;
        const double a = (sy * cc - cy * sc) / det, b = (cy * ss - sy * sc) / det;
        double sine = 0, rest = 0;
        for (std::size_t i = 0; i < samples.size(); ++i)
        {
            const double fit = a * std::sin (w * static_cast<double> (i)) + b * std::cos (w * static_cast<double> (i));
            sine += fit * fit;
            rest += (samples[i] - fit) * (samples[i] - fit);
        }
        return 10.0 * std::log10 (std::max (rest, 1e-30) / sine);
    }

    void BM_AliasingOfASweptSine (benchmark::State& state)
    {
        const auto interpolation = static_cast<Interpolation> (state.range (0));
        auto zone = makeSineZone (interpolation);
        double sum = 0.0, worst = -1000.0;
        int notes = 0;
        for (auto _ : state)
        {
            sum = 0.0, worst = -1000.0, notes = 0;
            for (int key = rootKey - 12; key <= rootKey + 24; key += 3)
            {
                Voice voice (nullptr, zone.get(), key, 127);
                std::vector<float> left (9216, 0.0f), right (9216, 0.0f);
                voice.render (left.data(), right.data(), left.size(), rate, 120.0);
                const std::vector<float> steady (left.begin() + 1024, left.end());   // past the first block
                const auto db = noiseToSine (steady, rootHertz * std::pow (2.0, (key - rootKey) / 12.0));
                sum += db;
                worst = std::max (worst, db);
                ++notes;
            }
        }
        state.counters["mean_dB"] = sum / notes;
        state.counters["worst_dB"] = worst;
        state.SetLabel (Zone::interpolationName (interpolation));
    }
}

BENCHMARK (BM_AliasingOfASweptSine)->Arg (0)->Arg (1)->Arg (2)->Iterations (1)->Unit (benchmark::kMillisecond);
