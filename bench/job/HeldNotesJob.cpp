// The held-note render job, for instruction counts (bench/callgrind.sh) and
// wall-clock rounds against a peer:
//
//     held_notes_job <voices> <seconds> <off|on|mod> [threads [block]]
//
// (ZEN_BASELINE=1 in the environment runs the baseline x86-64 paths even where
// the processor has AVX2.)
//
// voices looping 16-bit mono notes (a multiple of 64: 64 notes from C2 up,
// voices / 64 zones on each), 48 kHz wave and output, blocks of 512 samples
// (or `block`) on one thread (or on `threads`, through the multi's parallel
// render, whose checksum is the same), held for the whole song. The longest
// block after the first sixteen (the caches warm) goes to the standard error,
// beside the block's budget (its duration at 48 kHz). Filter: off, LowPass at 4 kHz, or
// LowPass at 4 kHz with LFO2 on its cutoff and LFO1 on the pitch. The job
// prints a checksum of the mix, so that nothing of the render is left out.
// Setup and teardown cost the same for every length: the slope between two
// song lengths is the cost of the held notes alone.

#include "engine/core/BaselineScope.h"
#include "engine/core/RenderWorkers.h"
#include "engine/shaping/FilterSettings.h"
#include "engine/shaping/LfoSettings.h"
#include "engine/zone/ModMatrix.h"
#include "engine/zone/ModSlot.h"
#include "engine/model/Multi.h"
#include "engine/model/ParallelRender.h"
#include "engine/model/Part.h"
#include "engine/wave/WaveFile.h"
#include "engine/zone/Zone.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace SamplerEngine;

namespace
{
    constexpr std::uint32_t rate = 48000;
    constexpr std::size_t defaultBlockSize = 512;
    constexpr std::int32_t lowestNote = 36;
    constexpr std::int32_t numNotes = 64;
    constexpr std::uint32_t waveFrames = rate;
    constexpr double cutoffHz = 4000.0;

    enum class Shape { off, on, mod };

    /** One second of a 16-bit mono sine at 220 Hz, looped between frames 1000 and 47000. */
    std::unique_ptr<WaveFile> makeWave()
    {
        std::vector<std::uint8_t> data;
        data.reserve (waveFrames * 2);
        for (std::uint32_t frame = 0; frame < waveFrames; ++frame)
        {
            const auto value = static_cast<std::int16_t> (std::lround (12000.0 * std::sin (2.0 * M_PI * 220.0 * frame / rate)));
            const auto bits = static_cast<std::uint16_t> (value);
            data.push_back (static_cast<std::uint8_t> (bits & 0xff));
            data.push_back (static_cast<std::uint8_t> (bits >> 8));
        }
        return std::make_unique<WaveFile> (1, rate, 16, waveFrames, std::move (data), 1000, 47000, true);
    }

    void route (ModSlot& slot, ModSource source, ModDestination destination, double amount)
    {
        slot.setEnabled (true);
        slot.setSource (source);
        slot.setDestination (destination);
        slot.setAmount (amount);
    }

    std::unique_ptr<Zone> makeZone (Shape shape)
    {
        auto zone = std::make_unique<Zone> ("held", makeWave(), 60, 60, 0);
        zone->setMinNote (0);
        zone->setMaxNote (127);
        zone->setPlayMode (PlayMode::Loop);
        zone->setGain (0.01f);
        // ZEN_INTERPOLATION=linear|cubic reads between frames (the peer's default is its 4-point read).
        if (const char* read = std::getenv ("ZEN_INTERPOLATION"); read != nullptr)
            zone->setInterpolation (std::string (read) == "cubic" ? Interpolation::Cubic
                                    : std::string (read) == "linear" ? Interpolation::Linear : Interpolation::None);
        if (shape == Shape::off)
            return zone;

        auto* filter = zone->getFilter();
        filter->setType (FilterType::LowPass);
        filter->setCutoff ((cutoffHz - 1.0) / 15999.0);   // fc = 1 + 15999 c Hz
        if (shape == Shape::mod)
        {
            zone->getLfo (0)->setFrequency (5.0);
            zone->getLfo (1)->setFrequency (0.7);
            route (*zone->getModMatrix()->getSlot (0), ModSource::LFO1, ModDestination::Pitch, 0.2);
            route (*zone->getModMatrix()->getSlot (1), ModSource::LFO2, ModDestination::FilterCutoff, 1.0);
        }
        return zone;
    }

    bool parseShape (const std::string& text, Shape& shape)
    {
        if (text == "off") shape = Shape::off;
        else if (text == "on") shape = Shape::on;
        else if (text == "mod") shape = Shape::mod;
        else return false;
        return true;
    }
}

int main (int argc, char** argv)
{
    Shape shape;
    if (argc < 4 || argc > 6 || ! parseShape (argv[3], shape))
    {
        std::fprintf (stderr, "usage: held_notes_job <voices> <seconds> <off|on|mod> [threads [block]]\n");
        return 2;
    }
    const auto threads = argc >= 5 ? std::strtoul (argv[4], nullptr, 10) : 1ul;
    const std::size_t blockSize = argc == 6 ? std::strtoul (argv[5], nullptr, 10) : defaultBlockSize;
    const auto voices = std::strtoul (argv[1], nullptr, 10);
    const auto seconds = std::strtod (argv[2], nullptr);
    if (voices == 0 || voices % numNotes != 0 || ! (seconds > 0.0) || threads == 0 || threads > RenderWorkers::maxThreads
        || blockSize == 0 || blockSize > 8192)
    {
        std::fprintf (stderr, "voices must be a multiple of %d, seconds positive, threads 1 to %zu, block 1 to 8192\n",
                      numNotes, RenderWorkers::maxThreads);
        return 2;
    }

    // Open for the whole run, render and teardown included.
    std::optional<BaselineScope> baselineOnly;
    // ZEN_BOUNDED=1: each block waits for a late worker only as long as a
    // live block would (its budget); the checksum may then differ.
    const char* boundedText = std::getenv ("ZEN_BOUNDED");
    const bool bounded = boundedText != nullptr && std::string (boundedText) == "1";
    if (const char* baseline = std::getenv ("ZEN_BASELINE"); baseline != nullptr && std::string (baseline) == "1")
        baselineOnly.emplace();

    auto multi = std::make_unique<Multi>();
    multi->prepare (voices, blockSize);
    std::unique_ptr<RenderWorkers> workers;
    if (threads > 1)
    {
        multi->prepareThreads (threads);
        workers = std::make_unique<RenderWorkers> (threads);
    }
    auto* part = multi->getPart (0);
    for (std::size_t z = 0; z < voices / numNotes; ++z)
        part->addZone (makeZone (shape));
    for (std::int32_t note = lowestNote; note < lowestNote + numNotes; ++note)
        multi->noteOn (0, note, 127);

    std::vector<float> left (blockSize), right (blockSize);
    BusTable buses (1);
    buses[0].active = true;
    buses[0].numSamples = static_cast<std::int64_t> (blockSize);
    buses[0].channels = { left.data(), right.data() };

    const auto blocks = static_cast<std::size_t> (std::ceil (seconds * rate / blockSize));
    double checksum = 0.0;
    std::chrono::steady_clock::duration worst {};
    std::size_t overBudget = 0;
    for (std::size_t block = 0; block < blocks; ++block)
    {
        std::fill (left.begin(), left.end(), 0.0f);
        std::fill (right.begin(), right.end(), 0.0f);
        const auto start = std::chrono::steady_clock::now();
        const RenderWorkers::Budget budget { start, std::chrono::duration_cast<std::chrono::steady_clock::duration> (
                                                        std::chrono::duration<double> (static_cast<double> (blockSize) / rate)) };
        multi->render (buses, rate, 120.0, workers.get(), bounded ? &budget : nullptr);
        if (block >= 16)
        {
            const auto took = std::chrono::steady_clock::now() - start;
            worst = std::max (worst, took);
            overBudget += took > budget.length ? 1 : 0;
        }
        while (bounded && workers != nullptr && ! workers->isIdle())
            std::this_thread::yield();   // where a live block would stay silent, this one waits (untimed)
        checksum += static_cast<double> (left[block % blockSize]) + static_cast<double> (right[0]);
    }

    std::printf ("%zu voices sounding, checksum %.9g\n", part->getNumVoices(), checksum);
    const auto* parallel = multi->getParallelRender();
    std::fprintf (stderr, "worst block %.1f us, budget %.1f us; %zu of %zu blocks over budget, %llu gave up on a late worker\n",
                  std::chrono::duration<double, std::micro> (worst).count(), 1e6 * static_cast<double> (blockSize) / rate,
                  overBudget, blocks, static_cast<unsigned long long> (parallel != nullptr ? parallel->getLateBlocks() : 0));
    return part->getNumVoices() == voices ? 0 : 1;
}
