// The host's state save and restore through the engine, for states of 100 MB
// and 1 GiB of samples (16-bit stereo zones of 10 MB), 50,000 small zones, and
// the 20,000 zones of the hostile-document table.
//
// BM_SaveState runs Instrument::saveState into an output that grows as the
// host's memory block does (sized once from the estimate, grown by half,
// cut at the end); BM_SaveWholeTree is the former road for comparison: the
// whole tree built, dumped into text, the text copied into the block. Each
// reports the state's MB/s, the lock's hold (the snapshot, timed on its own:
// lock_ms), and the peak resident memory beyond what the installed multi
// already held (extra_MB, VmHWM after a reset, minus the resident size before),
// also per byte of state, and the peak itself (peak_MB, the multi included). BM_RestoreState reads the state back (MB/s, peak;
// freeing the multi read, free_ms, is timed apart).
#include "engine/core/EngineLock.h"
#include "engine/documents/DocumentReader.h"
#include "engine/documents/DocumentWriter.h"
#include "engine/instrument/Instrument.h"
#include "engine/model/Multi.h"
#include "engine/model/Part.h"
#include "engine/zone/Zone.h"
#include "persistence/XmlDocument.h"
#include "persistence/XmlOutput.h"
#include "support/HostileDocuments.h"

#include "PeakMemory.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <string>

namespace
{
    using namespace SamplerEngine;

    /** Grows as juce::MemoryBlock does under the processor's output: realloc. */
    class BlockOutput final : public Persistence::XmlOutput
    {
    public:
        ~BlockOutput() override { std::free (data); }

        void expectSize (std::size_t bytes) override { grow (bytes); }

        void write (const char* bytes, std::size_t count) override
        {
            if (count > capacity - size)
                grow (std::max (size + count, capacity + capacity / 2));
            std::memcpy (data + size, bytes, count);
            size += count;
        }

        void finish() { grow (size); }
        std::size_t getSize() const noexcept { return size; }
        const char* getData() const noexcept { return data; }

    private:
        void grow (std::size_t bytes)
        {
            auto* moved = static_cast<char*> (std::realloc (data, std::max<std::size_t> (bytes, 1)));
            if (moved == nullptr)
                throw std::bad_alloc();
            data = moved;
            capacity = bytes;
        }

        char* data = nullptr;
        std::size_t size = 0, capacity = 0;
    };

    double residentMegabytes()
    {
        std::ifstream status ("/proc/self/status");
        for (std::string line; std::getline (status, line);)
            if (line.rfind ("VmRSS:", 0) == 0)
                return std::stod (line.substr (6)) / 1000.0;
        return 0.0;
    }

    /** An instrument holding zones of `bytesPerZone` bytes of 16-bit stereo noise. */
    std::unique_ptr<Instrument> makeInstrument (std::size_t zones, std::size_t bytesPerZone)
    {
        auto instrument = std::make_unique<Instrument>();
        auto multi = std::make_unique<Multi>();
        std::uint32_t seed = 42;
        for (std::size_t z = 0; z < zones; ++z)
        {
            std::vector<std::uint8_t> data (bytesPerZone);
            for (auto& byte : data)
            {
                seed = seed * 1664525u + 1013904223u;
                byte = static_cast<std::uint8_t> (seed >> 24);
            }
            const auto frames = static_cast<std::uint32_t> (bytesPerZone / 4);
            auto wave = std::make_unique<WaveFile> (std::uint16_t { 2 }, 48000u, std::uint16_t { 16 }, frames, std::move (data),
                                                    0, frames, true);
            const auto key = static_cast<std::int32_t> (z % 128);
            multi->getPart (z % partCount)->addZone (std::make_unique<Zone> ("zone " + std::to_string (z), std::move (wave), key, key, 0));
        }
        instrument->setMulti (std::move (multi));
        return instrument;
    }

    std::unique_ptr<Instrument> instrumentFor (const std::string& name)
    {
        if (name == "100 MB")
            return makeInstrument (10, 10'000'000);
        if (name == "1 GiB")
            return makeInstrument (108, 10'000'000);
        if (name == "50,000 small zones")
            return makeInstrument (50'000, 400);
        for (const auto& document : HostileDocuments::all())
            if (document.name == name)
            {
                auto instrument = std::make_unique<Instrument>();
                instrument->setMulti (readMultiDocument (document.text.data(), document.text.size()));
                return instrument;
            }
        return nullptr;
    }

    const char* const states[] = { "100 MB", "1 GiB", "50,000 small zones", "20,000 zones with LFO 63" };

    void report (benchmark::State& state, double stateBytes, double before)
    {
        const auto peak = PeakMemory::megabytes();
        const auto extra = std::max (peak - before, 0.0);
        state.counters["peak_MB"] = peak;
        state.counters["state_MB"] = stateBytes / 1.0e6;
        state.counters["MB_per_s"] = benchmark::Counter (stateBytes / 1.0e6, benchmark::Counter::kIsIterationInvariantRate);
        state.counters["extra_MB"] = extra;
        state.counters["extra_per_state_byte"] = extra / (stateBytes / 1.0e6);
    }

    void saveState (benchmark::State& state, const std::string& name)
    {
        auto instrument = instrumentFor (name);
        double lockMilliseconds = 0.0, bytes = 0.0;
        PeakMemory::reset();
        const auto before = residentMegabytes();
        for (auto _ : state)
        {
            {
                // The snapshot alone, as saveState takes it under the lock
                // (not counted in the save's time).
                state.PauseTiming();
                const auto start = std::chrono::steady_clock::now();
                std::unique_ptr<Multi> snapshot;
                {
                    const EngineLock::ReadScope scope (&instrument->getEngineLock());
                    snapshot = instrument->getMulti().snapshot();
                }
                lockMilliseconds = std::max (lockMilliseconds,
                                             std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
                snapshot.reset();
                state.ResumeTiming();
            }
            BlockOutput output;
            if (! instrument->saveState (output))
                state.SkipWithError ("the state was not saved");
            output.finish();
            bytes = static_cast<double> (output.getSize());
            benchmark::DoNotOptimize (output.getData());
        }
        report (state, bytes, before);
        state.counters["lock_ms"] = lockMilliseconds;
    }

    void saveWholeTree (benchmark::State& state, const std::string& name)
    {
        auto instrument = instrumentFor (name);
        double bytes = 0.0;
        PeakMemory::reset();
        const auto before = residentMegabytes();
        for (auto _ : state)
        {
            const auto start = std::chrono::steady_clock::now();
            std::string text;
            {
                const EngineLock::ReadScope scope (&instrument->getEngineLock());
                text = Persistence::xmlToText (instrument->getMulti().toXml());
            }
            state.counters["lock_ms"] = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
            BlockOutput output;
            output.write (text.data(), text.size());
            bytes = static_cast<double> (text.size());
            benchmark::DoNotOptimize (output.getData());
        }
        report (state, bytes, before);
    }

    void restoreState (benchmark::State& state, const std::string& name)
    {
        std::string text;
        {
            auto instrument = instrumentFor (name);
            BlockOutput output;
            instrument->saveState (output);
            text.assign (output.getData(), output.getSize());
        }
        PeakMemory::reset();
        const auto before = residentMegabytes();
        double freeMilliseconds = 0.0;
        for (auto _ : state)
        {
            auto multi = readMultiDocument (text.data(), text.size());
            if (multi == nullptr)
                state.SkipWithError ("the state did not read back");
            benchmark::DoNotOptimize (multi.get());
            // Freeing what was read is the next restore's business (a host
            // frees the multi a restore replaces): timed apart.
            state.PauseTiming();
            const auto start = std::chrono::steady_clock::now();
            multi.reset();
            freeMilliseconds = std::max (freeMilliseconds,
                                         std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
            state.ResumeTiming();
        }
        report (state, static_cast<double> (text.size()), before);
        state.counters["free_ms"] = freeMilliseconds;
    }

    const bool registered = []
    {
        for (const auto* name : states)
        {
            const std::string label (name);
            const auto iterations = label == "1 GiB" ? 1 : 2;
            benchmark::RegisterBenchmark (("BM_SaveState/" + label).c_str(), [label] (benchmark::State& s) { saveState (s, label); })
                ->Unit (benchmark::kMillisecond)->Iterations (iterations)->UseRealTime();
            benchmark::RegisterBenchmark (("BM_SaveWholeTree/" + label).c_str(), [label] (benchmark::State& s) { saveWholeTree (s, label); })
                ->Unit (benchmark::kMillisecond)->Iterations (iterations)->UseRealTime();
            benchmark::RegisterBenchmark (("BM_RestoreState/" + label).c_str(), [label] (benchmark::State& s) { restoreState (s, label); })
                ->Unit (benchmark::kMillisecond)->Iterations (iterations)->UseRealTime();
        }
        return true;
    }();
}
