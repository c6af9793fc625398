// Every crafted document of the hostile-document table through the state road:
// parse and read (and, when a multi comes back, install it in an instrument and
// save it again). Reports the time, the process's peak resident memory while
// it ran (VmHWM after resetting it) and, for documents that are read, the size
// of the state saved from them as a multiple of the document's size.
#include "engine/instrument/Instrument.h"
#include "engine/model/Multi.h"
#include "engine/documents/DocumentReader.h"
#include "engine/documents/DocumentWriter.h"
#include "support/HostileDocuments.h"

#include "PeakMemory.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

namespace
{
    void restoreAndSave (benchmark::State& state, const HostileDocuments::Document& document)
    {
        PeakMemory::reset();
        double savedBytes = 0.0;
        for (auto _ : state)
        {
            SamplerEngine::Instrument instrument;
            auto multi = SamplerEngine::readMultiDocument (document.text.data(), document.text.size());
            if (multi != nullptr)
            {
                instrument.setMulti (std::move (multi));
                savedBytes = static_cast<double> (SamplerEngine::writeMultiDocument (instrument.getMulti()).size());
            }
        }
        state.counters["document_MB"] = static_cast<double> (document.text.size()) / 1.0e6;
        state.counters["peak_MB"] = PeakMemory::megabytes();
        state.counters["saved_per_document_byte"] = savedBytes / static_cast<double> (document.text.size());
    }

    const bool registered = []
    {
        static const auto documents = HostileDocuments::all();
        for (const auto& document : documents)
            benchmark::RegisterBenchmark (("BM_HostileDocument/" + document.name).c_str(),
                                          [&document] (benchmark::State& state) { restoreAndSave (state, document); })
                ->Unit (benchmark::kMillisecond)->Iterations (1)->UseRealTime();
        return true;
    }();
}
