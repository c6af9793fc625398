// The SoundFont 2 import on a large General MIDI bank (Debian's
// fluid-soundfont-gm, 140 MB; bench/soundfont.sh installs it): listing its
// presets, and importing one preset into zones. The figures: the time of each
// and the process's peak memory (resident, the mapped pages of the bank it
// touched included) against the bank's size.
#include "PeakMemory.h"

#include "engine/wave/WaveFile.h"
#include "engine/zone/Zone.h"
#include "importers/Sf2Importer.h"
#include "importers/common/ImportReport.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{
    juce::File bankFile()
    {
        if (const char* path = std::getenv ("ZEN_SOUNDFONT"))
            return juce::File (path);
        return juce::File ("/usr/share/sounds/sf2/FluidR3_GM.sf2");
    }

    std::unique_ptr<Importers::Sf2Importer> openBank (benchmark::State& state, Importers::ImportReport& report)
    {
        std::string error;
        auto importer = Importers::Sf2Importer::open (bankFile(), report, error);
        if (importer == nullptr)
            state.SkipWithError ((bankFile().getFullPathName().toStdString() + ": " + error + " (bench/soundfont.sh installs it)").c_str());
        return importer;
    }

    void setMemoryCounters (benchmark::State& state, double peakBefore)
    {
        const double bankMegabytes = static_cast<double> (bankFile().getSize()) / 1.0e6;
        state.counters["bank_MB"] = bankMegabytes;
        state.counters["peak_MB"] = PeakMemory::megabytes();
        state.counters["peak_growth_MB"] = PeakMemory::megabytes() - peakBefore;
    }

    /** Opens the bank and counts every preset's zones, as `zentraphine import --list` does. */
    void BM_ListPresets (benchmark::State& state)
    {
        PeakMemory::reset();
        const double before = PeakMemory::megabytes();
        std::size_t zones = 0, presets = 0;
        for (auto _ : state)
        {
            Importers::ImportReport report;
            const auto importer = openBank (state, report);
            if (importer == nullptr)
                return;
            zones = 0;
            presets = importer->getBank().getPresets().size();
            for (const auto& preset : importer->getBank().getPresets())
                zones += importer->getBank().resolvePreset (preset.index, report).size();
            benchmark::DoNotOptimize (zones);
        }
        state.counters["presets"] = static_cast<double> (presets);
        state.counters["zones"] = static_cast<double> (zones);
        setMemoryCounters (state, before);
    }

    /** Opens the bank and imports preset 0:0 (the grand piano) into zones with their waves. */
    void BM_ImportPreset (benchmark::State& state)
    {
        PeakMemory::reset();
        const double before = PeakMemory::megabytes();
        std::size_t zones = 0;
        std::uint64_t stored = 0;
        for (auto _ : state)
        {
            Importers::ImportReport report;
            const auto importer = openBank (state, report);
            if (importer == nullptr)
                return;
            const auto index = importer->getBank().findPreset (0, 0);
            const auto made = importer->importPreset (index.value_or (0), report);
            zones = made.size();
            stored = report.getStoredBytes();
            benchmark::DoNotOptimize (made.data());
        }
        state.counters["zones"] = static_cast<double> (zones);
        state.counters["stored_MB"] = static_cast<double> (stored) / 1.0e6;
        setMemoryCounters (state, before);
    }
}

BENCHMARK (BM_ListPresets)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (BM_ImportPreset)->Unit (benchmark::kMillisecond)->Iterations (3);
