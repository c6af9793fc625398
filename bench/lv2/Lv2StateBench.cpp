// What an LV2 save of the instrument costs. The plug-in's LV2 wrapper keeps
// the saved document as it is, in one string property (cmake/patches/
// juce_lv2_client.patch; JUCE's own wrapper would encode it once more, on top
// of the waves' base64 inside the document). For the demo multi and for a
// document of about 100 MB it reports the time of each step a host takes and,
// as counters, the sizes:
//   Capture  the host asks the instance for its state;
//   Save     the captured state written as the state.ttl of a state folder;
//   Load     state.ttl read back and restored into the instance.
// document_MB is the saved document, turtle_MB the captured state as Turtle
// text, file_MB the size of state.ttl.
#include "Lv2StateHost.h"

#include "engine/documents/DocumentWriter.h"
#include "engine/model/Multi.h"
#include "engine/model/Part.h"
#include "engine/wave/WaveFile.h"
#include "engine/zone/Zone.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>

#include <unistd.h>

namespace
{
    const std::string pluginUri = ZEN_LV2_URI;
    const std::string stateProperty = pluginUri + ":StateText";

    std::string readFile (const std::string& path)
    {
        std::ifstream stream (path, std::ios::binary);
        return { std::istreambuf_iterator<char> (stream), std::istreambuf_iterator<char>() };
    }

    // Random 16-bit stereo waves, 7.5 MB each: ten of them make a document of
    // about 100 MB once base64-encoded (random data does not compress, which
    // keeps the figures honest for a host that compresses its projects).
    std::string makeLargeDocument()
    {
        constexpr std::size_t numZones = 10;
        constexpr std::size_t bytesPerZone = 7500 * 1000;
        SamplerEngine::Multi multi;
        std::mt19937 random (7);
        for (std::size_t z = 0; z < numZones; ++z)
        {
            std::vector<std::uint8_t> data (bytesPerZone);
            for (auto& byte : data)
                byte = static_cast<std::uint8_t> (random());
            const auto frames = static_cast<std::uint32_t> (bytesPerZone / 4);
            auto wave = std::make_unique<SamplerEngine::WaveFile> (std::uint16_t { 2 }, 48000u, std::uint16_t { 16 }, frames,
                                                                   std::move (data), 0, frames - 1, true);
            const auto key = static_cast<std::int32_t> (z * 12);
            multi.getPart (z % SamplerEngine::partCount)
                ->addZone (std::make_unique<SamplerEngine::Zone> ("zone " + std::to_string (z), std::move (wave), key, key + 11, 0));
        }
        return SamplerEngine::writeMultiDocument (multi);
    }

    const std::string& document (std::int64_t which)
    {
        static const std::string demo = readFile (ZEN_DEMO_MULTI_PATH);
        static const std::string large = makeLargeDocument();
        return which == 0 ? demo : large;
    }

    double megabytes (std::size_t bytes) { return static_cast<double> (bytes) / 1.0e6; }

    std::uintmax_t fileSize (const std::filesystem::path& path)
    {
        std::error_code ignored;
        return std::filesystem::file_size (path, ignored);
    }

    // One host per run, holding the document.
    struct Setup
    {
        explicit Setup (benchmark::State& state)
            : host (ZEN_LV2_SEARCH_PATH, pluginUri),
              text (document (state.range (0))),
              folder (std::filesystem::temp_directory_path() / ("zen-lv2-state-" + std::to_string (::getpid())))
        {
            state.SetLabel (state.range (0) == 0 ? "demo multi" : "large document");
            if (! host.getError().empty())
                state.SkipWithError (host.getError().c_str());
            else if (text.empty() || host.restoreProperty (stateProperty, text) != LV2_STATE_SUCCESS)
                state.SkipWithError ("the document could not be handed to the instance");
            state.counters["document_MB"] = megabytes (text.size());
        }

        ~Setup() { std::filesystem::remove_all (folder); }

        Lv2StateHost host;
        const std::string& text;
        std::filesystem::path folder;
    };
}

static void BM_Lv2Capture (benchmark::State& state)
{
    Setup setup (state);
    for (auto _ : state)
    {
        auto* captured = setup.host.capture();
        if (captured == nullptr)
            state.SkipWithError ("no state was captured");
        state.PauseTiming();
        state.counters["turtle_MB"] = megabytes (setup.host.toTurtle (captured).size());
        lilv_state_free (captured);
        state.ResumeTiming();
    }
}

static void BM_Lv2Save (benchmark::State& state)
{
    Setup setup (state);
    auto* captured = setup.host.capture();
    for (auto _ : state)
    {
        std::filesystem::remove_all (setup.folder);
        if (captured == nullptr || ! setup.host.save (captured, setup.folder.string()))
            state.SkipWithError ("the state could not be saved");
    }
    state.counters["file_MB"] = megabytes (fileSize (setup.folder / "state.ttl"));
    lilv_state_free (captured);
}

static void BM_Lv2Load (benchmark::State& state)
{
    Setup setup (state);
    auto* captured = setup.host.capture();
    if (captured == nullptr || ! setup.host.save (captured, setup.folder.string()))
        state.SkipWithError ("the state could not be saved");
    lilv_state_free (captured);
    for (auto _ : state)
        if (! setup.host.load (setup.folder.string()))
            state.SkipWithError ("the saved state could not be loaded");
}

BENCHMARK (BM_Lv2Capture)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();
BENCHMARK (BM_Lv2Save)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();
BENCHMARK (BM_Lv2Load)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();
